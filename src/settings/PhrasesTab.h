#pragma once

#include "app/WindowContext.h"
#include "base/Result.h"
#include "core/Phrase.h"
#include "editor/ActionFormState.h"
#include "settings/BasicSettingsTab.h"
#include "settings/PhraseRow.h"

#include <QHash>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <optional>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace pm {

class PMButton;
class PMEmptyState;
class PMNotSavedStrip;
class PMSymbolButton;
class PMText;
class SettingsPageFrame;

// The phrases page: the count, the search, the Add button, one row per
// phrase (or an empty state), and the hand-over to the phrase editor. The
// list on screen is the store's: every change goes through the store, and
// the page follows what the store publishes.
class PhrasesPage final : public QWidget {
    Q_OBJECT
public:
    PhrasesPage(const WindowContext& context, const SettingsParts& parts, QWidget* parent = nullptr);
    ~PhrasesPage() override;

    // Opens the editor on a new phrase, or on one of the list.
    void beginAdd();
    void beginEdit(const Phrase& phrase);
    // The editor's save: adds (new) or updates the phrase, then hands the
    // enabled triggers to the engine, also when the store refused the write.
    // The editor stays open; the result says whether the store took it.
    Status save(const Phrase& phrase);
    // The editor is done: nothing more is written.
    void cancelEdit();
    // The row's switch: the store's enabled flag, and the engine follows it.
    void toggle(const Phrase& phrase, bool enabled);
    void remove(const Phrase& phrase);
    // Runs the phrase's action as it stands, enabled or not; its row shows
    // the outcome.
    void test(const Phrase& phrase);
    void clearSearch();

    const QList<Phrase>& phrases() const { return m_phrases; }
    QList<Phrase> filtered() const;
    const std::optional<Phrase>& editing() const { return m_editing; }
    bool isNew() const { return m_isNew; }
    QString search() const;

    SettingsPageFrame* frame() const { return m_frame; }
    QLineEdit* searchField() const { return m_search; }
    PMSymbolButton* clearButton() const { return m_clear; }
    PMButton* addButton() const { return m_add; }
    // The empty state shown instead of the rows, else null.
    PMEmptyState* emptyState() const { return m_empty; }
    QScrollArea* list() const { return m_scroll; }
    // The strip that says a change was not saved, and why; hidden when none.
    PMText* saveError() const;
    // The rows shown, in their order.
    QList<PhraseRow*> rows() const;

signals:
    // The editor is to open on `phrase` (a copy of it is the editor's).
    void editorRequested(const pm::Phrase& phrase, bool isNew);

private:
    void onPublished(const QList<Phrase>& phrases);
    void rebuildBody();
    void discard(QWidget* widget);
    void showEmptyState(PMEmptyState* empty);
    void showRows(const QList<Phrase>& shown);
    PhraseRow::Callbacks rowCallbacks(PhraseRow* row);
    void handHints();
    // Shows why the store refused a change, or hides the strip.
    void showSaveError(const QString& error);
    void openEditor();

    WindowContext m_context;
    SettingsParts m_parts;
    SummaryContext m_summaries;
    QList<Phrase> m_phrases;
    std::optional<Phrase> m_editing;
    bool m_isNew = false;

    SettingsPageFrame* m_frame;
    QLineEdit* m_search;
    PMSymbolButton* m_clear;
    PMButton* m_add;
    QWidget* m_body;
    QVBoxLayout* m_bodyLayout;
    PMNotSavedStrip* m_notSaved;
    PMEmptyState* m_empty = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    QHash<QUuid, PhraseRow*> m_rows;
};

class PhrasesTab final : public BasicSettingsTab {
public:
    PhrasesTab(const WindowContext& context, SettingsParts parts)
        : BasicSettingsTab(PMSettingsTab::phrases, context)
        , m_parts(std::move(parts))
    {
    }
    QWidget* buildPage(QWidget* parent) override { return new PhrasesPage(context(), m_parts, parent); }

private:
    SettingsParts m_parts;
};

} // namespace pm
