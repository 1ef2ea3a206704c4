#pragma once

#include "editor/PhraseEditorOptions.h"

#include <QDialog>
#include <QImage>
#include <QMargins>

#include <optional>

namespace pm {

class PhraseEditSheet;
class PhraseStore;
class SpeechEngine;
struct WindowContext;

// The phrase editor as a window-modal sheet over its parent window, in a
// frameless window of its own: where the desktop shows translucent windows,
// the sheet's rounded corners and its shadow; elsewhere a square opaque
// window of the sheet's size. It stands centred over its parent, closes
// itself when the sheet is cancelled or its confirmation closed, and deletes
// itself when closed; a capture still running ends with it.
class PhraseEditorWindow : public QDialog {
    Q_OBJECT
public:
    // Opens the editor on `phrase`, or on a new phrase when none is given.
    // `onSave` stores the finished phrase (storeSave() when unset).
    static PhraseEditorWindow* open(QWidget* parent, const WindowContext& context, std::optional<Phrase> phrase,
        PhraseEditorOptions options, SaveCallback onSave = {});
    // The same for a caller that made the working copy itself; `onClosed`
    // runs once when the window has closed, however it closed.
    static PhraseEditorWindow* open(QWidget* parent, const WindowContext& context, const Phrase& phrase, bool isNew,
        PhraseEditorOptions options, SaveCallback onSave, std::function<void()> onClosed = {});

    PhraseEditSheet* sheet() const { return m_sheet; }
    // Rounded and shadowed (true) or square (false), as decided on opening.
    bool translucent() const { return m_translucent; }
    // The room around the sheet for its shadow when translucent: black at
    // 0.5, blur radius 30, 10 down.
    static QMargins shadowMargins() { return {30, 20, 30, 40}; }
    // The sheet's height over `parent`'s window: its own 720, less where the
    // window is not that tall, so that it keeps `ownerInset` from the
    // window's edges; never below `minimumSheetHeight`.
    static int fittedSheetHeight(const QWidget* parent);
    static constexpr int ownerInset = 12;
    static constexpr int minimumSheetHeight = 560;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    PhraseEditorWindow(QWidget* parent, const WindowContext& context, const Phrase& phrase, bool isNew,
        PhraseEditorOptions options, SaveCallback onSave);
    void placeOverOwner();

    PhraseEditSheet* m_sheet;
    bool m_translucent = false;
    QImage m_shadow; // drawn once: the window repaints under every animation frame
};

// Saves as the phrase list does: adds a new phrase, updates an existing one,
// then hands the enabled triggers to the engine (also after a failed write).
// A write the store refuses, or an update of a phrase deleted meanwhile, is a
// failure with its reason.
SaveCallback storeSave(PhraseStore& store, SpeechEngine* engine, bool isNew);

} // namespace pm
