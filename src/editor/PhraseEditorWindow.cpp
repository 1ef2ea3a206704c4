#include "editor/PhraseEditorWindow.h"

#include "app/WindowContext.h"
#include "core/PhraseStore.h"
#include "editor/PhraseEditSheet.h"
#include "speech/SpeechEngine.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace pm {

PhraseEditorWindow* PhraseEditorWindow::open(QWidget* parent, const WindowContext& context,
    std::optional<Phrase> phrase, PhraseEditorOptions options, SaveCallback onSave)
{
    const bool isNew = !phrase.has_value();
    const Phrase edited = phrase ? *phrase : newPhraseDraft(QDateTime::currentDateTimeUtc());
    return open(parent, context, edited, isNew, std::move(options), std::move(onSave));
}

PhraseEditorWindow* PhraseEditorWindow::open(QWidget* parent, const WindowContext& context, const Phrase& phrase,
    bool isNew, PhraseEditorOptions options, SaveCallback onSave, std::function<void()> onClosed)
{
    if (!onSave)
        onSave = storeSave(context.phrases, &context.engine, isNew);
    auto* window = new PhraseEditorWindow(parent, context, phrase, isNew, std::move(options), std::move(onSave));
    if (onClosed)
        connect(window, &QDialog::finished, window, [onClosed = std::move(onClosed)] { onClosed(); });
    window->show();
    return window;
}

PhraseEditorWindow::PhraseEditorWindow(QWidget* parent, const WindowContext& context, const Phrase& phrase, bool isNew,
    PhraseEditorOptions options, SaveCallback onSave)
    : QDialog(parent, Qt::Sheet | Qt::Dialog)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    setWindowTitle(isNew ? QStringLiteral("Add New Phrase") : QStringLiteral("Edit Phrase"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<PhraseEditorWindow> self(this);
    m_sheet = new PhraseEditSheet(
        context, phrase, isNew, std::move(options), std::move(onSave),
        [self] {
            if (self)
                self->close();
        },
        this);
    layout->addWidget(m_sheet);
    setFixedSize(PhraseEditSheet::width, PhraseEditSheet::height);
    m_sheet->setFocus();
}

void PhraseEditorWindow::keyPressEvent(QKeyEvent* event)
{
    // The sheet routes Return and Escape itself; the dialog's own handling
    // would close it behind the sheet's back.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QCoreApplication::sendEvent(m_sheet, event);
        return;
    }
    QDialog::keyPressEvent(event);
}

SaveCallback storeSave(PhraseStore& store, SpeechEngine* engine, bool isNew)
{
    return [&store, engine, isNew](const Phrase& phrase) -> Status {
        Status outcome = succeeded();
        try {
            if (isNew) {
                store.add(phrase);
            } else {
                const QList<Phrase>& list = store.phrases();
                const bool present
                    = std::any_of(list.begin(), list.end(), [&](const Phrase& p) { return p.id == phrase.id; });
                // The store ignores an update of a phrase it does not hold.
                if (present)
                    store.update(phrase);
                else
                    outcome = failed(QStringLiteral("this phrase was deleted meanwhile."));
            }
        } catch (const StoreError& error) {
            outcome = failed(QString::fromUtf8(error.what()));
        }
        if (engine)
            engine->setContextualStrings(store.enabledTriggers());
        return outcome;
    };
}

} // namespace pm
