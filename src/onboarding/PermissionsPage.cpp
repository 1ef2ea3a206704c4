/*
 * Builds the onboarding step that asks for permissions and shows how each one stands. The page
 * lays out three rows and reads their state from the PermissionManager in refresh(), which passes
 * it to PermissionRow::setStatus; that one method sets the text, colours, check mark and button of
 * a row. A click on a Grant button only sends a request to the manager, and its answer becomes
 * visible when refresh() next reads the statuses. The page keeps references to the flow and the
 * manager, so both must outlive it.
 */
#include "app/PermissionManager.h"
#include "design/PMText.h"
#include "design/Shapes.h"
#include "design/SymbolView.h"
#include "design/Symbols.h"
#include "design/Theme.h"
#include "onboarding/OnboardingFlow.h"
#include "onboarding/OnboardingPages.h"
#include "onboarding/OnboardingParts.h"
#include "platform/HostWords.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace pm {

using onboarding::gap;
using onboarding::typeface;

namespace {

// Fixes the row's width and is also what sizeHint() reports, so layout and widget agree.
constexpr int rowWidth = 420;
constexpr int discSide = 40;
const QColor noteFill = palette::white(0.03);

// The row's icon: the symbol on a disc of its tint.
class Disc final : public QWidget {
public:
    explicit Disc(QString symbol, QWidget* parent) : QWidget(parent), m_symbol(std::move(symbol))
    {
        setFixedSize(discSide, discSide);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // The tint colours both the symbol and, at 0.18 opacity, the disc behind it, so one call
    // recolours the whole icon.
    void setTint(const QColor& tint)
    {
        m_tint = tint;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(palette::withAlpha(m_tint, 0.18));
        p.drawEllipse(QRectF(rect()));
        symbols::paint(p, m_symbol, QRectF(rect()), 16, QFont::DemiBold, m_tint);
    }

private:
    QString m_symbol;
    QColor m_tint = Theme::amber;
};

// "Required" in amber, anything else in the secondary colour, on a capsule.
class Badge final : public PMText {
public:
    // The colour hangs on the exact word "Required"; a reworded or translated badge would fall to
    // the secondary colour.
    Badge(const QString& text, QWidget* parent)
        : PMText(text, typeface(9, QFont::DemiBold),
            text == QLatin1String("Required") ? Theme::amber : Theme::textSecondary, parent)
    {
        setAlignment(Qt::AlignCenter);
        setContentsMargins(6, 2, 6, 2);
    }
    // Adds room for the contents margins set in the constructor: 6 + 6 = 12 across and 2 + 2 = 4
    // down. Change both together.
    QSize sizeHint() const override { return PMText::sizeHint() + QSize(12, 4); }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        {
            // The inner block ends this painter before the base class paints the text, since Qt
            // allows only one active painter on a widget at a time.
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.fillPath(shapes::capsule(QRectF(rect())), palette::withAlpha(color(), 0.14));
        }
        PMText::paintEvent(event);
    }
};

// Plain UTF-8 bytes because of the dash, so the page decodes them with fromUtf8 before it fills %1
// with the host's word for the computer.
const char* const intro = "Microphone and Speech Recognition are required so Parlomatic can hear you. Accessibility "
                          "is optional — only needed if you want phrases that send keyboard shortcuts. Audio never "
                          "leaves your %1.";

QString noteText()
{
    return QStringLiteral("Accessibility lets Parlomatic send keyboard shortcuts (e.g. \"full screen\" → F11). %1 "
                          "App-launch phrases work without it.")
        .arg(keyPostingNeed(qEnvironmentVariable("XDG_SESSION_TYPE")));
}

} // namespace

// Only "wayland", in any letter case, selects the first text. Everything else, including an empty
// string from an unset XDG_SESSION_TYPE, gets the X11 wording.
QString keyPostingNeed(const QString& sessionType)
{
    if (sessionType.compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("On Wayland it needs write access to /dev/uinput, the compositor's virtual keyboard or "
                              "your desktop's RemoteDesktop portal.");
    return QStringLiteral("On X11 it needs the XTest extension of the display.");
}

PermissionRow::PermissionRow(PermissionKind kind, const QString& symbol, const QString& title, const QString& badge,
    std::function<void()> grant, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_symbol(symbol)
{
    setFixedWidth(rowWidth);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(16);
    auto* disc = new Disc(symbol, this);
    m_disc = disc;
    row->addWidget(disc);

    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(6);
    titleLine->addWidget(new PMText(title, typeface(13, QFont::DemiBold), Theme::textPrimary, this));
    // An empty badge text leaves m_badge null, so it has to be tested before use.
    m_badge = badge.isEmpty() ? nullptr : new Badge(badge, this);
    if (m_badge)
        titleLine->addWidget(m_badge);
    titleLine->addStretch(1);
    text->addLayout(titleLine);
    auto* statusLine = new QHBoxLayout;
    statusLine->setSpacing(4);
    m_statusIcon = new SymbolView(QStringLiteral("circle.dashed"), 10, QFont::Normal, Theme::textSecondary, this);
    m_status = new PMText(QString(), typeface(11), Theme::textSecondary, this);
    statusLine->addWidget(m_statusIcon);
    statusLine->addWidget(m_status);
    statusLine->addStretch(1);
    text->addLayout(statusLine);
    row->addLayout(text, 1);

    m_check = new SymbolView(QStringLiteral("checkmark"), 13, QFont::Bold, Theme::green, this);
    m_check->setContentsMargins(12, 0, 12, 0);
    // The frame is widened by 24, the sum of the 12 pixel margins to the left and right, so the
    // mark itself keeps its full box.
    m_check->setFrameSize(QSize(int(symbols::boxSide(13)) + 24, int(symbols::boxSide(13))));
    m_grant = new onboarding::TintedButton(QStringLiteral("Grant"), Theme::indigo, this);
    // Each row's button says which permission it grants.
    m_grant->setAccessibleName(QStringLiteral("Grant ") + title);
    // The row is the connection's context object, so the connection ends with it. The test matters
    // because calling an empty std::function throws.
    connect(m_grant, &QAbstractButton::clicked, this, [grant = std::move(grant)] {
        if (grant)
            grant();
    });
    row->addWidget(m_check);
    row->addWidget(m_grant);
    // Must come last: setStatus touches the disc, both status widgets, the check mark and the
    // button, which all have to exist by now.
    setStatus(PermissionStatus::notRequested);
}

// A restricted status has words for speech and for the microphone only, and any other kind would
// get the microphone's. The accessibility row does not run into this, because refresh() gives it
// just granted or notRequested.
QString PermissionRow::statusTextFor(PermissionKind kind, PermissionStatus status)
{
    switch (status) {
    case PermissionStatus::granted:
        return QStringLiteral("Granted");
    case PermissionStatus::notRequested:
        return QStringLiteral("Not granted yet");
    case PermissionStatus::denied:
        return QStringLiteral("Denied — enable in %1").arg(hostWord(HostWord::settingsApp));
    case PermissionStatus::restricted:
        // Here that means the device or the model is missing, not a policy.
        return hostWord(kind == PermissionKind::speech ? HostWord::speechUnavailable : HostWord::microphoneUnavailable);
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // can warn when a new status is not handled.
    return {};
}

// A non-empty notGrantedText replaces the standard wording for every status but granted; a granted
// row ignores it.
void PermissionRow::setStatus(PermissionStatus status, const QString& notGrantedText)
{
    m_granted = status == PermissionStatus::granted;
    const QString text = !m_granted && !notGrantedText.isEmpty() ? notGrantedText : statusTextFor(m_kind, status);
    m_status->setText(text);
    m_statusIcon->setName(m_granted ? QStringLiteral("checkmark.seal.fill") : QStringLiteral("circle.dashed"));
    const QColor ink = m_granted ? Theme::green : Theme::textSecondary;
    m_status->setColor(ink);
    m_statusIcon->setBrush(ink);
    // The cast holds because the constructor stores nothing but a Disc in m_disc.
    static_cast<Disc*>(m_disc)->setTint(m_granted ? Theme::green : Theme::amber);
    // The check mark and the Grant button share the row's right end, and exactly one of them is
    // shown.
    m_check->setVisible(m_granted);
    m_grant->setVisible(!m_granted);
    // The row's border depends on m_granted, which changes no child widget, so the row asks for
    // its own repaint.
    update();
}

QString PermissionRow::statusText() const { return m_status->text(); }

// The width is the constant; only the height follows from the layout's contents.
QSize PermissionRow::sizeHint() const { return {rowWidth, QWidget::sizeHint().height()}; }

void PermissionRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    onboarding::paintRow(
        p, QRectF(rect()), 10, Theme::fill, m_granted ? palette::withAlpha(Theme::green, 0.25) : Theme::hairline);
}

PermissionsPage::PermissionsPage(OnboardingFlow& flow, PermissionManager& permissions, QWidget* parent)
    : QWidget(parent)
    , m_flow(flow)
    , m_permissions(permissions)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(gap(24, this));
    auto* title = new PMText(
        QStringLiteral("Grant a few permissions"), typeface(22, QFont::DemiBold, true), Theme::textPrimary, this);
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addWidget(gap(10, this));
    m_intro = onboarding::centredLines(QString::fromUtf8(intro).arg(hostWord(HostWord::computer)), this);
    auto* lineBox = new QHBoxLayout;
    lineBox->setContentsMargins(28, 0, 28, 0);
    lineBox->addWidget(m_intro);
    column->addLayout(lineBox);
    column->addWidget(gap(22, this));

    // The grant buttons' requests; their answers show through the statuses.
    PermissionManager* pm = &m_permissions;
    auto* rows = new QVBoxLayout;
    rows->setContentsMargins(28, 0, 28, 0);
    rows->setSpacing(10);
    // The order is fixed: refresh() addresses the rows by index, microphone 0, speech 1,
    // accessibility 2. The request callbacks are empty because a row shows the manager's status
    // and not the single answer.
    m_rows = {
        new PermissionRow(
            PermissionKind::microphone, QStringLiteral("mic.fill"), QStringLiteral("Microphone"),
            QStringLiteral("Required"), [pm] { pm->requestMicrophone([](bool) {}); }, this),
        new PermissionRow(
            PermissionKind::speech, QStringLiteral("waveform"), QStringLiteral("Speech Recognition"),
            QStringLiteral("Required"), [pm] { pm->requestSpeech([](bool) {}); }, this),
        new PermissionRow(
            PermissionKind::accessibility, QStringLiteral("accessibility"), QStringLiteral("Accessibility"),
            QStringLiteral("Optional"), [pm] { pm->requestAccessibility(); }, this),
    };
    for (PermissionRow* row : m_rows)
        rows->addWidget(row, 0, Qt::AlignHCenter);
    column->addLayout(rows);
    column->addWidget(gap(14, this));

    auto* note = new QWidget(this);
    note->setObjectName(QStringLiteral("accessibilityNote"));
    auto* noteRow = new QHBoxLayout(note);
    noteRow->setContentsMargins(12, 12, 12, 12);
    noteRow->setSpacing(10);
    auto* info = new SymbolView(QStringLiteral("info.circle"), 12, QFont::Medium, Theme::textSecondary, note);
    info->setContentsMargins(0, 1, 0, 0);
    noteRow->addWidget(info, 0, Qt::AlignTop);
    auto* noteLabel = new PMText(noteText(), typeface(11), Theme::textSecondary, note);
    noteLabel->setWrap(true);
    noteRow->addWidget(noteLabel, 1, Qt::AlignTop);
    auto* noteBox = new QHBoxLayout;
    noteBox->setContentsMargins(28, 0, 28, 0);
    noteBox->addWidget(note);
    column->addLayout(noteBox);
    column->addStretch(1);

    // The note's rounded ground.
    class NoteGround final : public QObject {
    public:
        using QObject::QObject;

    protected:
        // Paints the ground during the note's own paint event and returns false, so the event
        // still goes on to the widget; the icon and label are children and are drawn above it.
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Paint) {
                auto* w = static_cast<QWidget*>(watched);
                QPainter p(w);
                p.setRenderHint(QPainter::Antialiasing);
                shapes::fillAndBorder(p, QRectF(w->rect()), 10, noteFill, Theme::hairline, 1);
            }
            return false;
        }
    };
    // The filter object is a child of the note and is deleted with it.
    note->installEventFilter(new NoteGround(note));
    refresh();
}

// Pulls the current statuses and can be called any number of times. Outside the constructor the
// rows change only when this is called again.
void PermissionsPage::refresh()
{
    m_rows[0]->setStatus(m_permissions.microphone());
    m_rows[1]->setStatus(m_permissions.speech());
    // Event posting is a capability here, never a refusal.
    const PermissionStatus posting = m_permissions.postEvent() == PermissionStatus::granted
        ? PermissionStatus::granted
        : PermissionStatus::notRequested;
    // Denied and restricted have already become notRequested here, so this row reads "Not granted
    // yet" and never sends the user to a settings application.
    m_rows[2]->setStatus(posting);
}

} // namespace pm
