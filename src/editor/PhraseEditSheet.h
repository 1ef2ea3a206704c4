#pragma once

#include "design/Animator.h"
#include "editor/PhraseEditorOptions.h"
#include "editor/SheetModel.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QScrollArea;
class QVBoxLayout;

namespace pm {

class ActionRunner;
class ActionStepsPage;
class LevelThrottle;
class PMButton;
class PMText;
class PhraseStepPage;
class PhraseStore;
class ReviewPage;
class SpeechSynthesis;
struct WindowContext;

// The sheet in which a phrase is made or edited: a header with the page's
// name and the step dots, the page (trigger, action steps, review) and a
// footer with Cancel, Back, Next or Test and Save. It is 780 by 720.
//
// Save hands the finished phrase to the save callback and shows the
// confirmation only when the callback says the store took it; a failed write
// shows its error here. A save runs only from the idle state, so a phrase is
// never stored twice, and the footer is inert under the confirmation.
// Return is Next or Save where they are enabled, Escape is Cancel (Close
// under the confirmation). A spoken-trigger capture ends on every way out.
class PhraseEditSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 780;
    static constexpr int height = 720;

    PhraseEditSheet(const WindowContext& context, const Phrase& phrase, bool isNew, PhraseEditorOptions options,
        SaveCallback onSave, std::function<void()> onCancel, QWidget* parent = nullptr);
    ~PhraseEditSheet() override;

    const SheetModel& model() const { return m_model; }
    bool canAdvance() const;
    bool canSave() const;

    void goNext();
    void goBack();
    void runTest();
    void save();
    // Cancel and the close button: ends a capture, then closes.
    void cancel();

    // Parts, for tests and the window.
    PMText* headerTitle() const { return m_title; }
    PMText* headerCaption() const { return m_caption; }
    QAbstractButton* closeButton() const { return m_close; }
    PMButton* cancelButton() const { return m_cancel; }
    PMButton* backButton() const { return m_back; }
    PMButton* nextButton() const { return m_next; }
    PMButton* testButton() const { return m_test; }
    PMButton* saveButton() const { return m_save; }
    // The page shown; the others are null.
    PhraseStepPage* phrasePage() const { return m_phrasePage; }
    ActionStepsPage* actionsPage() const { return m_actionsPage; }
    ReviewPage* reviewPage() const { return m_reviewPage; }
    // The save error strip, shown after a failed save.
    PMText* saveErrorView() const { return m_saveError; }
    // The confirmation over the sheet after a save, else null.
    QWidget* confirmation() const { return m_overlay; }
    TriggerCapturing* capture() const { return m_capture; }

    // The animations as they stand now, for tests. A page change fades the
    // old page out over the new one: 0 just changed ... 1 the new page alone.
    double pageTransition() const;
    // How far each step dot shows as the current page's (0 ... 1).
    double dotLevel(int page) const;
    // The confirmation layer: 0 gone ... 1 shown; its opacity follows and its
    // scale runs from 0.96 to 1.
    double confirmationPresence() const;

    // The rounded frame: the panel and its hairline border follow a rounded
    // rectangle of radius 16 and the corners outside it stay clear (for a
    // translucent window). Square by default, for an opaque one.
    void setRoundedFrame(bool rounded);
    bool roundedFrame() const { return m_rounded; }
    static constexpr double cornerRadius = 16;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class PageFadeLayer;
    void showPage();
    // The controls Tab visits, in its order.
    std::vector<QWidget*> tabStops() const;
    void refreshChrome();
    void endCapture(bool evenWhenIdle = false);
    void showConfirmation();
    void closeConfirmation();
    // The header, page and footer under the confirmation take no input
    // (no click, no Tab, no key) while it shows.
    void setBehindEnabled(bool enabled);
    QWidget* buildHeader();
    QWidget* buildFooter();
    void beginPageTransition();
    void onPageFrame();
    void onConfirmationFrame();

    PhraseStore& m_store;
    ActionRunner& m_runner;
    PhraseEditorOptions m_options;
    SaveCallback m_onSave;
    std::function<void()> m_onCancel;
    SheetModel m_model;
    QPointer<TriggerCapturing> m_capture;
    SpeechSynthesis* m_synthesis = nullptr;

    PMText* m_title = nullptr;
    PMText* m_caption = nullptr;
    QWidget* m_dots = nullptr;
    QAbstractButton* m_close = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_footer = nullptr;
    PMButton* m_cancel = nullptr;
    PMButton* m_back = nullptr;
    PMButton* m_next = nullptr;
    PMButton* m_test = nullptr;
    PMButton* m_save = nullptr;
    QWidget* m_errorStrip = nullptr;
    PMText* m_saveError = nullptr;
    PhraseStepPage* m_phrasePage = nullptr;
    ActionStepsPage* m_actionsPage = nullptr;
    ReviewPage* m_reviewPage = nullptr;
    QWidget* m_overlay = nullptr;
    // The confirmation after Close, fading out; deleted when gone.
    QPointer<QWidget> m_leaving;
    std::unique_ptr<LevelThrottle> m_levels;
    PageFadeLayer* m_pageFade = nullptr;
    QWidget* m_border = nullptr;
    bool m_rounded = false;
    SpringAnimator m_pageSpring;
    std::array<SpringAnimator, 3> m_dotLevels;
    SpringAnimator m_confirmationIn;
    CurveAnimator m_confirmationOut;
};

// The folder picker a sheet opens when its options give none: Qt's own
// dialog in the dark look; empty when cancelled.
QString chooseFolderDialog(QWidget* parent);

} // namespace pm
