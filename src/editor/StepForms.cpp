/*
 * Turns the stored form of one step into the Qt controls that edit it, chosen by the step's kind.
 * Stored values go into a control before its change signal is connected, so building a form writes
 * nothing back. A change then runs from the control's signal through a lambda into the step's form
 * in the sheet model, and on to host.edited. The lambdas hold a copy of the host and the step's
 * index, not a reference to the form, so the model must outlive the widgets, and the widgets must
 * be built anew when steps change places. The folder mode and the wait after launch also call
 * host.rebuild.
 */
#include "editor/StepForms.h"

#include "design/Accessibility.h"
#include "design/Fonts.h"
#include "design/PMButton.h"
#include "design/PMSteppers.h"
#include "design/PMText.h"
#include "design/PMTextField.h"
#include "design/Symbols.h"
#include "design/Theme.h"
#include "editor/AppPicker.h"
#include "editor/OptionGrid.h"
#include "editor/SheetModel.h"
#include "editor/SheetWidgets.h"
#include "editor/ShortcutPicker.h"
#include "platform/HostWords.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <limits>

namespace pm {
namespace {

// Looks the form up by position on each call, so a handler that runs long after the build works on
// the model as it is then. The index must still name the same step. The returned reference is for
// immediate use, since changing the list of steps may invalidate it.
ActionFormState& formAt(const StepFormHost& host, int index)
{
    return host.model->steps.at(static_cast<std::size_t>(index)).form;
}

// Edits one field of the step's form and tells the page.
template <typename Change>
void editForm(const StepFormHost& host, int index, Change change)
{
    // The form is changed before the page is told, so whatever edited() reads from the model is
    // already the new value.
    change(formAt(host, index));
    host.edited(index);
}

// The box carries a QVBoxLayout without margins; callers add their rows through box->layout() and
// pass the box as the rows' parent.
QWidget* column(QWidget* parent, int spacing)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return box;
}

// The control may come without a parent: setting the layout on the row makes the row its owner.
// The caption also becomes the control's accessible label, so a screen reader names it as the
// screen does.
QWidget* labelledRow(const QString& caption, QWidget* control, QWidget* parent)
{
    auto* row = new QWidget(parent);
    a11y::labelControl(control, caption);
    row->setLayout(formRow(caption, control, row));
    return row;
}

QWidget* shortcutRow(const StepFormHost& host, int index, QWidget* parent)
{
    const ActionFormState& form = formAt(host, index);
    auto* picker = new ShortcutPicker;
    // Comes before the connection, so showing the stored combination cannot count as an edit. A
    // key code outside the picker's table therefore stays in the form until the user changes
    // something.
    picker->setShortcut(form.keyCode, form.modifiers);
    // The picker is also the context object, so the connection ends with it. Key and modifiers
    // arrive together and are stored in one edit, which means one call of edited() for both.
    QObject::connect(picker, &ShortcutPicker::shortcutChanged, picker,
        [host, index](std::optional<std::uint16_t> key, ModifierSet mods) {
            editForm(host, index, [&](ActionFormState& f) {
                f.keyCode = key;
                f.modifiers = mods;
            });
        });
    return labelledRow(QStringLiteral("Key combo"), picker, parent);
}

// Edits the form's bundleID. It serves the plain open-app step and the upper half of the
// app-then-shortcut step.
QWidget* appRow(const StepFormHost& host, int index, QWidget* parent)
{
    auto* picker = new AppPicker(host.applications);
    picker->setBundleID(formAt(host, index).bundleID);
    picker->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QObject::connect(picker, &AppPicker::bundleIDChanged, picker,
        [host, index](const QString& id) { editForm(host, index, [&](ActionFormState& f) { f.bundleID = id; }); });
    auto* row = labelledRow(QStringLiteral("App"), picker, parent);
    // The picker takes the row's width; no space after it.
    if (auto* layout = qobject_cast<QHBoxLayout*>(row->layout())) {
        layout->setStretchFactor(picker, 1);
        layout->takeAt(layout->count() - 1);
    }
    return row;
}

// The field is a pointer to a member of ActionFormState, such as &ActionFormState::url, so one
// function serves the URL, the folder path and the shortcut name. The handler keeps that pointer
// and applies it to whatever form the index names at the time. The field is returned without a
// parent; the caller places it in a row.
template <typename Field>
PMTextField* textField(const StepFormHost& host, int index, const QString& placeholder, bool monospaced, Field field)
{
    auto* edit = new PMTextField(placeholder, monospaced);
    edit->setText(formAt(host, index).*field);
    edit->setMinimumWidth(320);
    edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Connected after setText(), so the stored text is not written back while building. Later
    // calls of setText() do reach the form this way, which the folder's Choose button relies on.
    QObject::connect(edit, &PMTextField::textChanged, edit, [host, index, field](const QString& text) {
        editForm(host, index, [&](ActionFormState& f) { f.*field = text; });
    });
    return edit;
}

// A labelled row whose control takes the spare width. It removes the last item of the row's
// layout, so it depends on formRow() ending the row with its empty space; if the control came
// last, the control itself would be taken out.
QWidget* fieldRow(const QString& caption, QWidget* control, QWidget* parent)
{
    auto* row = labelledRow(caption, control, parent);
    if (auto* layout = qobject_cast<QHBoxLayout*>(row->layout())) {
        layout->setStretchFactor(control, 1);
        layout->takeAt(layout->count() - 1);
    }
    return row;
}

QWidget* folderForm(const StepFormHost& host, int index, QWidget* parent)
{
    auto* box = column(parent, 14);
    auto* pathRow = new QWidget(box);
    auto* pathLayout = new QHBoxLayout(pathRow);
    pathLayout->setContentsMargins(0, 0, 0, 0);
    pathLayout->setSpacing(6);
    PMTextField* path = textField(host, index, QStringLiteral("~/Downloads"), true, &ActionFormState::folderPath);
    path->setParent(pathRow);
    path->setObjectName(QStringLiteral("folderPath"));
    pathLayout->addWidget(path, 1);
    auto* choose = new PMButton(ButtonStyle::ghost, QStringLiteral("Choose"), pathRow);
    choose->setObjectName(QStringLiteral("chooseFolder"));
    pathLayout->addWidget(choose);
    // The context is the path field, not the button, because the handler writes to that field:
    // once the field is gone the handler can no longer run. A host without a folder dialog gives
    // an empty string, which is handled like a cancelled one.
    QObject::connect(choose, &QAbstractButton::clicked, path, [host, path] {
        const QString chosen = host.chooseFolder ? host.chooseFolder(path->window()) : QString();
        // A cancelled dialog keeps what was typed.
        if (!chosen.isEmpty())
            path->setText(chosen); // writes the form through textChanged
    });
    box->layout()->addWidget(fieldRow(QStringLiteral("Path"), pathRow, box));

    const bool reveal = formAt(host, index).folderReveal;
    auto* pills = new QWidget(box);
    auto* pillLayout = new QHBoxLayout(pills);
    pillLayout->setContentsMargins(0, 0, 0, 0);
    pillLayout->setSpacing(8);
    const QString revealTitle = QStringLiteral("Reveal in ") + hostWord(HostWord::fileManager);
    // The stored flag marks exactly one pill. With folderReveal true, the first pass compares
    // false with true and leaves the open pill unselected; the second compares true with true and
    // selects the reveal pill.
    for (const bool value : {false, true}) {
        SheetButton* pill = optionPill(value ? revealTitle : QStringLiteral("Open folder"), value == reveal, pills);
        pill->setObjectName(value ? QStringLiteral("revealPill") : QStringLiteral("openPill"));
        pillLayout->addWidget(pill);
        QObject::connect(pill, &QAbstractButton::clicked, pill, [host, index, value] {
            // The pills get their selected look when they are built and do not change it here, so
            // the page is rebuilt to move the mark. The rebuild comes last, after the value is
            // stored and the page has been told.
            formAt(host, index).folderReveal = value;
            host.edited(index);
            host.rebuild();
        });
    }
    pillLayout->addStretch(1);
    box->layout()->addWidget(labelledRow(QStringLiteral("Mode"), pills, box));
    return box;
}

// One grid for both window and system commands. Options are identified by the command's raw value:
// rawValue() turns the stored command into the id to select, and fromRaw turns a clicked id back
// into a command. The ids in the options must therefore be those raw values. The field and fromRaw
// must agree on the Command type, or the template does not compile.
template <typename Command>
QWidget* commandGrid(const StepFormHost& host, int index, const QString& title, std::vector<OptionItem> options,
    Command ActionFormState::*field, std::optional<Command> (*fromRaw)(QStringView), QWidget* parent)
{
    auto* grid = new OptionGrid(title, std::move(options), 3, parent);
    grid->setSelectedID(rawValue(formAt(host, index).*field));
    QObject::connect(grid, &OptionGrid::optionSelected, grid, [host, index, field, fromRaw, grid](const QString& id) {
        // An id that names no command is ignored.
        if (const std::optional<Command> command = fromRaw(id)) {
            grid->setSelectedID(id);
            editForm(host, index, [&](ActionFormState& f) { f.*field = *command; });
        }
    });
    return grid;
}

QWidget* scriptForm(const StepFormHost& host, int index, QWidget* parent)
{
    auto* box = column(parent, 6);
    QFont caption = fonts::font(11, QFont::DemiBold);
    caption.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    box->layout()->addWidget(new PMText(QStringLiteral("Script"), caption, PMTheme::textSecondary, box));

    // The script editor's well: the field colour with a hairline border.
    auto* well = new RoundedPanel(8, PMTheme::field, PMTheme::hairline, box);
    auto* wellLayout = new QVBoxLayout(well);
    wellLayout->setContentsMargins(10, 10, 10, 10);
    auto* editor = new QPlainTextEdit(well);
    editor->setObjectName(QStringLiteral("scriptEditor"));
    editor->setFrameShape(QFrame::NoFrame);
    editor->setFont(fonts::font(12, QFont::Normal, FontDesign::monospaced));
    // The Tab key types a tab into the script instead of moving on to the next control.
    editor->setTabChangesFocus(false);
    QPalette pal = editor->palette();
    // With a transparent base, and the viewport's own fill turned off below, the colour and
    // rounded corners of the well show through the editor.
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, PMTheme::textPrimary);
    editor->setPalette(pal);
    editor->viewport()->setAutoFillBackground(false);
    // Must stay ahead of the connection below: setPlainText() emits textChanged, which would
    // report an edit the user did not make.
    editor->setPlainText(formAt(host, index).appleScript);
    wellLayout->addWidget(editor);
    well->setMinimumHeight(120);
    box->layout()->addWidget(well);
    QObject::connect(editor, &QPlainTextEdit::textChanged, editor, [host, index, editor] {
        // textChanged carries no text, so the whole script is read from the editor and stored on
        // each change.
        editForm(host, index, [&](ActionFormState& f) { f.appleScript = editor->toPlainText(); });
    });

    // What really runs the script here, said plainly.
    auto* note = new PMText(hostWord(HostWord::scriptNote), fonts::font(10), PMTheme::textTertiary, box);
    note->setObjectName(QStringLiteral("scriptNote"));
    note->setWrap(true);
    box->layout()->addWidget(note);
    return box;
}

QWidget* waitForm(const StepFormHost& host, int index, QWidget* parent)
{
    // Read in 64 bits and clamped before the cast, since narrowing first could turn a large wait
    // into an unrelated number. With a 32-bit int, a stored 3000000000 is shown as 2147483647
    // while the form still holds 3000000000.
    const std::int64_t ms = formAt(host, index).waitMs;
    // A stored value outside int's range is shown at the nearest end but kept
    // until the user taps the stepper.
    const int shown
        = int(std::clamp<std::int64_t>(ms, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    auto* stepper = new PMNumberStepper(shown, 50, 30000, 50, QStringLiteral("ms"));
    stepper->setObjectName(QStringLiteral("waitStepper"));
    QObject::connect(stepper, &PMNumberStepper::valueEdited, stepper,
        [host, index](int value) { editForm(host, index, [&](ActionFormState& f) { f.waitMs = value; }); });
    return labelledRow(QStringLiteral("Duration"), stepper, parent);
}

// An info symbol beside text that wraps. The text has the stretch, so it takes the width left by
// the symbol.
QWidget* infoRow(const QString& text, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const QSize side(int(symbols::boxSide(11)), int(symbols::boxSide(11)));
    layout->addWidget(new PaintedBox(
        side,
        [](QPainter& p, const QRectF& r) {
            symbols::paint(p, QStringLiteral("info.circle"), r, 11, QFont::Normal, PMTheme::textTertiary);
        },
        row));
    auto* label = new PMText(text, fonts::font(12), PMTheme::textSecondary, row);
    label->setWrap(true);
    layout->addWidget(label, 1);
    return row;
}

// Takes neither host nor index because this kind has nothing to edit: it shows a note and a
// red-tinted warning.
QWidget* muteForm(QWidget* parent)
{
    auto* box = column(parent, 8);
    box->layout()->addWidget(
        infoRow(QStringLiteral("Toggles Parlomatic listening on or off. No configuration needed."), box));
    auto* warning
        = new RoundedPanel(8, palette::withAlpha(PMTheme::red, 0.12), palette::withAlpha(PMTheme::red, 0.35), box);
    warning->setObjectName(QStringLiteral("muteWarning"));
    auto* layout = new QHBoxLayout(warning);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    const QSize side(int(symbols::boxSide(11)), int(symbols::boxSide(11)));
    // Aligned to the top, so the triangle stays beside the first line when the warning wraps.
    layout->addWidget(
        new PaintedBox(
            side,
            [](QPainter& p, const QRectF& r) {
                symbols::paint(p, QStringLiteral("exclamationmark.triangle.fill"), r, 11, QFont::Normal, PMTheme::red);
            },
            warning),
        0, Qt::AlignTop);
    auto* text = new PMText(QStringLiteral("Heads up: once this mutes Parlomatic, Parlomatic stops listening — "
                                           "you'll need to click the Parlomatic ")
            + hostWord(HostWord::menuBar) + QStringLiteral(" icon to start it again."),
        fonts::font(11, QFont::Medium), PMTheme::red, warning);
    text->setWrap(true);
    layout->addWidget(text, 1);
    box->layout()->addWidget(warning);
    return box;
}

// A macro kept whole inside the edited one: shown, not edited, so saving
// keeps it as it was.
QWidget* nestedMacroForm(const StepFormHost& host, int index, QWidget* parent)
{
    const ActionFormState& form = formAt(host, index);
    // The summary goes in with the last arg() call. Each call replaces the lowest-numbered marker
    // in the text so far, so a summary containing "%1" would be damaged if the count were filled
    // in after it.
    const QString text = QStringLiteral("A macro of %1 steps inside this one, kept as it is: %2")
                             .arg(form.macroSteps.size())
                             .arg(form.summary(SummaryContext::current(host.applications.get())));
    return infoRow(text, parent);
}

} // namespace

// Reads the kind once, while building, so a step whose kind changes needs a new form. The switch
// has no default, which lets a compiler warn about a kind that lacks a case.
QWidget* buildStepForm(const StepFormHost& host, int index, QWidget* parent)
{
    const ActionFormState& form = formAt(host, index);
    switch (form.kind) {
    case ActionKind::shortcut:
        return shortcutRow(host, index, parent);
    case ActionKind::openApp:
        return appRow(host, index, parent);
    // Two editors over the same form: the app row writes bundleID, the shortcut row the key and
    // modifiers. The column has no spacing of its own; the divider's margins put 6 above and below
    // the line.
    case ActionKind::openAppThenShortcut: {
        auto* box = column(parent, 0);
        box->layout()->addWidget(appRow(host, index, box));
        auto* divider = new QWidget(box);
        auto* dl = new QVBoxLayout(divider);
        dl->setContentsMargins(0, 6, 0, 6);
        dl->addWidget(hairlineDivider(divider));
        box->layout()->addWidget(divider);
        box->layout()->addWidget(shortcutRow(host, index, box));
        return box;
    }
    case ActionKind::openURL: {
        PMTextField* url = textField(host, index, hostWord(HostWord::urlExample), true, &ActionFormState::url);
        url->setObjectName(QStringLiteral("urlField"));
        return fieldRow(QStringLiteral("URL"), url, parent);
    }
    case ActionKind::openFolder:
        return folderForm(host, index, parent);
    case ActionKind::windowAction:
        return commandGrid(host, index, QStringLiteral("Window action"), windowActionOptions(host.desktop),
            &ActionFormState::windowAction, &windowActionFromRaw, parent);
    case ActionKind::systemControl:
        return commandGrid(host, index, QStringLiteral("System control"), systemActionOptions(host.desktop),
            &ActionFormState::systemAction, &systemActionFromRaw, parent);
    case ActionKind::appleScript:
        return scriptForm(host, index, parent);
    case ActionKind::runShortcut: {
        PMTextField* name = textField(
            host, index, hostWord(HostWord::shortcutNamePlaceholder), false, &ActionFormState::shortcutName);
        name->setObjectName(QStringLiteral("shortcutNameField"));
        return fieldRow(QStringLiteral("Shortcut name"), name, parent);
    }
    case ActionKind::wait:
        return waitForm(host, index, parent);
    case ActionKind::toggleMute:
        return muteForm(parent);
    case ActionKind::openSettings:
        return infoRow(QStringLiteral("Opens Parlomatic's Settings window. No configuration needed."), parent);
    case ActionKind::macro:
        return nestedMacroForm(host, index, parent);
    }
    // Reached when the kind matches no case. An empty widget gives the caller something to place,
    // so it need not check for null.
    return new QWidget(parent);
}

// Takes no step index because the delay belongs to the phrase.
QWidget* buildWaitAfterLaunchRow(const StepFormHost& host, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(
        new PMText(QStringLiteral("Wait after launch"), fonts::font(12, QFont::Medium), PMTheme::textSecondary, row));
    // Clamped for display in the same way as a wait step's duration; the phrase keeps its stored
    // delay until the stepper is used.
    const std::int64_t ms = host.model->phrase.postLaunchDelayMs;
    const int shown
        = int(std::clamp<std::int64_t>(ms, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    auto* stepper = new PMNumberStepper(shown, 100, 2000, 50, QStringLiteral("ms"), row);
    stepper->setObjectName(QStringLiteral("postLaunchStepper"));
    layout->addWidget(stepper);
    // The phrase's value, not the step's: every such card shows it, so the
    // page is rebuilt to keep them alike.
    QObject::connect(stepper, &PMNumberStepper::valueEdited, stepper, [host](int value) {
        host.model->phrase.postLaunchDelayMs = value;
        // No step has index -1: it says that the change belongs to none of them, so an edited()
        // handler must check the index before looking up a step.
        host.edited(-1);
        host.rebuild();
    });
    layout->addWidget(new PMText(
        QStringLiteral("Electron apps may need 500 - 1000 ms."), fonts::font(11), PMTheme::textTertiary, row));
    layout->addStretch(1);
    return row;
}

} // namespace pm
