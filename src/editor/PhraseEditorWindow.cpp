#include "editor/PhraseEditorWindow.h"

#include "app/WindowContext.h"
#include "core/PhraseStore.h"
#include "design/PMTextField.h"
#include "design/Shapes.h"
#include "design/Theme.h"
#include "editor/PhraseEditSheet.h"
#include "editor/PhraseStepPage.h"
#include "editor/SheetModel.h"
#include "speech/SpeechEngine.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScreen>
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
    window->placeOverOwner();
    window->show();
    return window;
}

PhraseEditorWindow::PhraseEditorWindow(QWidget* parent, const WindowContext& context, const Phrase& phrase, bool isNew,
    PhraseEditorOptions options, SaveCallback onSave)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_translucent(options.translucentWindows && options.translucentWindows())
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    setWindowTitle(editorTitle(isNew));
    // Without a compositing manager a translucent window shows black where
    // it is clear, so the frame is square and opaque there.
    if (m_translucent)
        setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(m_translucent ? shadowMargins() : QMargins());
    QPointer<PhraseEditorWindow> self(this);
    m_sheet = new PhraseEditSheet(
        context, phrase, isNew, std::move(options), std::move(onSave),
        [self] {
            if (self)
                self->close();
        },
        this);
    layout->addWidget(m_sheet);
    m_sheet->setRoundedFrame(m_translucent);
    // The sheet stands inside its owner: over a window less tall than the
    // sheet (the settings window's 680) it gives up height, and its pages
    // scroll.
    const int sheetHeight = fittedSheetHeight(parent);
    m_sheet->setFixedHeight(sheetHeight);
    const QMargins room = layout->contentsMargins();
    setFixedSize(PhraseEditSheet::width + room.left() + room.right(), sheetHeight + room.top() + room.bottom());
    if (m_translucent) {
        m_shadow = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        m_shadow.fill(Qt::transparent);
        QPainter p(&m_shadow);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF sheetRect(QPointF(room.left(), room.top()), QSizeF(PhraseEditSheet::width, sheetHeight));
        shapes::paintShadow(p, shapes::continuousRoundedRect(sheetRect, PhraseEditSheet::cornerRadius),
            palette::black(0.5), 30, {0, 10});
    }
    // The editor opens with the keyboard in the trigger field.
    if (m_sheet->phrasePage())
        m_sheet->phrasePage()->triggerField()->lineEdit()->setFocus();
    else
        m_sheet->setFocus();
}

int PhraseEditorWindow::fittedSheetHeight(const QWidget* parent)
{
    const QWidget* owner = parent ? parent->window() : nullptr;
    if (!owner)
        return PhraseEditSheet::height;
    return std::clamp(owner->height() - 2 * ownerInset, minimumSheetHeight, int(PhraseEditSheet::height));
}

void PhraseEditorWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (m_translucent)
        p.drawImage(0, 0, m_shadow);
    else
        p.fillRect(rect(), PMTheme::panel);
}

void PhraseEditorWindow::placeOverOwner()
{
    // No title bar to hold it by: it stands over its parent, centred across
    // and a little below the top of the parent's content (centred in a
    // parent it nearly fills), as a sheet does. Placed before it is first
    // shown, so that the window manager takes the place as asked.
    if (QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr) {
        const QRect content = owner->geometry();
        const QMargins room = m_translucent ? shadowMargins() : QMargins();
        const int below = std::min(28, (content.height() - m_sheet->QWidget::height()) / 2);
        QPoint at(content.center().x() - width() / 2, content.top() + below - room.top());
        if (const QScreen* screen = owner->screen()) {
            const QRect area = screen->availableGeometry();
            at.setX(std::clamp(at.x(), area.left() - room.left(), std::max(area.left(), area.right() - width() + 1)));
            at.setY(std::clamp(at.y(), area.top() - room.top(), std::max(area.top(), area.bottom() - height() + 1)));
        }
        move(at);
    }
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
        Status outcome = store.save(phrase, isNew);
        if (engine)
            engine->setContextualStrings(store.enabledTriggers());
        return outcome;
    };
}

} // namespace pm
