#pragma once

#include "app/PermissionStatus.h"
#include "design/Animator.h"
#include "onboarding/StarterPhrases.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QGraphicsOpacityEffect;

namespace pm {

class ChipFlowLayout;
class OnboardingFlow;
class PMText;
class PermissionManager;
class SiriEqualizer;
class SymbolView;
namespace onboarding {
class TintedButton;
}

// Three capsules, the current step's wide and in the gradient; width and
// fill follow the quick spring.
class StepIndicator final : public QWidget {
    Q_OBJECT
public:
    explicit StepIndicator(QWidget* parent = nullptr);
    void setStep(int step);
    int step() const { return m_step; }
    // Capsule i's rectangle now (widget coordinates).
    QRectF capsuleRect(int i) const;
    QSize sizeHint() const override { return {80, 32}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_step = 0;
    std::vector<std::unique_ptr<SpringAnimator>> m_width; // 0 narrow ... 1 wide
};

// The page area: one page at a time; a change fades the old page out and
// brings the new one in from 12 points below, on the step curve.
class PageArea final : public QWidget {
    Q_OBJECT
public:
    explicit PageArea(QWidget* parent = nullptr);
    void addPage(QWidget* page);
    void showPage(int index, bool animated);
    int current() const { return m_current; }
    QWidget* page(int index) const { return m_pages.value(index); }
    // 0 when a change begins ... 1 when it is over.
    double progress() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QList<QWidget*> m_pages;
    int m_current = -1;
    int m_leaving = -1;
    CurveAnimator m_progress;
};

// Step 0: the greeting and the demonstration of spoken phrases.
class WelcomePage final : public QWidget {
    Q_OBJECT
public:
    WelcomePage(OnboardingFlow& flow, const QList<DemoItem>& items, const std::function<QWidget*(QWidget*)>& makeDemo,
        QWidget* parent = nullptr);
    void refresh();
    QWidget* icon() const { return m_icon; }
    QWidget* card() const { return m_card; }
    PMText* tagLine() const { return m_tagLine; }
    // Why the program starts as new, in amber in the tag line's place;
    // hidden while empty.
    void setNotice(const QString& text);
    PMText* notice() const { return m_notice; }
    QList<QWidget*> chips() const { return m_chips; }
    // The demonstration's item now, from the flow.
    DemoItem currentItem() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OnboardingFlow& m_flow;
    QList<DemoItem> m_items;
    QWidget* m_icon;
    PMText* m_tagLine;
    PMText* m_notice;
    QWidget* m_card;
    QList<QWidget*> m_chips;
};

// The welcome page's card: level bars and the phrase while listening, a
// checkmark and the label with its symbol once fired.
class DemoCard final : public QWidget {
    Q_OBJECT
public:
    explicit DemoCard(QWidget* parent = nullptr);
    void setItem(const DemoItem& item, bool fired);
    bool fired() const { return m_fired; }
    // The pill's rectangle inside the card's frame.
    QRectF pillRect() const;
    // How much of the level bars shows: 1 listening ... 0 fired.
    double barsOpacity() const;
    QSize sizeHint() const override { return {300, 80}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    DemoItem m_item;
    bool m_fired = false;
    SiriEqualizer* m_bars;
    QGraphicsOpacityEffect* m_barsFade;
    CurveAnimator m_stage; // 0 listening ... 1 fired
};

// One demonstration phrase in a capsule; the current one highlighted.
class DemoChip final : public QWidget {
    Q_OBJECT
public:
    DemoChip(const DemoItem& item, QWidget* parent = nullptr);
    void setHighlighted(bool highlighted);
    bool highlighted() const { return m_highlighted; }
    const DemoItem& item() const { return m_item; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DemoItem m_item;
    bool m_highlighted = false;
    CurveAnimator m_glow; // 0 plain ... 1 highlighted
};

// One permission of the permissions page: disc, title and badge, status,
// and a Grant button until it is granted.
class PermissionRow final : public QWidget {
    Q_OBJECT
public:
    PermissionRow(PermissionKind kind, const QString& symbol, const QString& title, const QString& badge,
        std::function<void()> grant, QWidget* parent = nullptr);
    void setStatus(PermissionStatus status, const QString& notGrantedText = {});
    bool granted() const { return m_granted; }
    QString statusText() const;
    onboarding::TintedButton* grantButton() const { return m_grant; }
    QSize sizeHint() const override;

    // What the row says of `kind` in `status`; an unavailable one says what
    // is missing.
    static QString statusTextFor(PermissionKind kind, PermissionStatus status);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PermissionKind m_kind;
    bool m_granted = false;
    QWidget* m_disc;
    QString m_symbol;
    PMText* m_badge;
    SymbolView* m_statusIcon;
    PMText* m_status;
    SymbolView* m_check;
    onboarding::TintedButton* m_grant;
};

// Step 1: the three permissions and the note on event posting.
class PermissionsPage final : public QWidget {
    Q_OBJECT
public:
    PermissionsPage(OnboardingFlow& flow, PermissionManager& permissions, QWidget* parent = nullptr);
    void refresh();
    PermissionRow* row(int i) const { return m_rows.value(i); }
    PMText* introLine() const { return m_intro; }

private:
    OnboardingFlow& m_flow;
    PermissionManager& m_permissions;
    PMText* m_intro = nullptr;
    QList<PermissionRow*> m_rows;
};

// What the key-posting row and note say this session needs.
QString keyPostingNeed(const QString& sessionType);

// Step 2: ready, with three example phrases, or the warning that nothing
// will be heard.
class ReadyPage final : public QWidget {
    Q_OBJECT
public:
    ReadyPage(OnboardingFlow& flow, const QList<ExampleRow>& examples, QWidget* parent = nullptr);
    void refresh();
    // What adding the starter phrases did; the page tells it as it was.
    void setSeedOutcome(const starter::SeedOutcome& outcome);
    // Why the settings could not be written (the answers, onboarding being
    // done): this start's choices will be asked again. Empty: saved.
    void setSettingsProblem(const QString& problem);
    QString title() const;
    QString symbol() const;
    bool showsExamples() const;
    QList<QWidget*> exampleRows() const { return m_rows; }
    PMText* line() const { return m_line; }

private:
    OnboardingFlow& m_flow;
    SymbolView* m_symbol;
    PMText* m_title;
    PMText* m_line;
    QWidget* m_examples;
    QList<QWidget*> m_rows;
    std::optional<starter::SeedOutcome> m_seed;
    QString m_settingsProblem;
};

} // namespace pm
