/*
 * Lets a step pick an installed application through a row that opens a searchable list in a
 * window-modal dialog. The row holds the chosen ID and derives its text from the catalog; the
 * dialog holds the unfiltered applications and refills its list from them whenever the search text
 * changes. A choice travels from the list's current row through applicationChosen() to the row,
 * which stores and shows it before announcing it. The ID is kept as data on each list item, where
 * the painting, the listing and the choosing all read it.
 */
#include "editor/AppPicker.h"

#include "design/AppIconImage.h"
#include "design/Fonts.h"
#include "design/PMButton.h"
#include "design/PMText.h"
#include "design/PMTextField.h"
#include "design/Shapes.h"
#include "design/Symbols.h"
#include "design/Theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QRegularExpression>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace pm {

namespace {

constexpr int kRowHeight = 40;
constexpr int kIconSize = 24;
// Holds the application's ID, apart from the display text, which is only the name; two
// applications of the same name stay distinct through it.
constexpr int idRole = Qt::UserRole;

// A row: icon, the name over the ID; selection in the accent tint.
class ApplicationRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The same height for each row, which the list's setUniformItemSizes(true) relies on.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {200, kRowHeight}; }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // The tint is inset, so two neighbouring rows keep a gap of 4 between them: a row of 40
        // gets a tint 36 high.
        const QRectF row = QRectF(option.rect).adjusted(4, 2, -4, -2);
        if (option.state & QStyle::State_Selected)
            shapes::fillAndBorder(*p, row, 7, PMTheme::accentSoft, palette::withAlpha(PMTheme::accent, 0.5), 1);
        else if (option.state & QStyle::State_MouseOver)
            shapes::fillAndBorder(*p, row, 7, PMTheme::raised, Qt::transparent, 0);
        const QRect iconRect(int(row.left()) + 8, int(row.center().y()) - kIconSize / 2, kIconSize, kIconSize);
        const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
        if (!icon.isNull())
            icon.paint(p, iconRect);
        else
            symbols::paint(*p, QStringLiteral("app"), iconRect, 16, QFont::Normal, PMTheme::textTertiary);
        const double left = iconRect.right() + 10;
        const double width = row.right() - 8 - left;
        const QFont nameFont = fonts::font(13, QFont::Medium);
        const QFont idFont = fonts::font(11);
        const QFontMetricsF nm(nameFont);
        const QFontMetricsF im(idFont);
        // Centres the two lines as one block: with heights of 16 and 14 the block is 30 high and
        // starts 15 above the row's middle. drawText() takes a baseline, hence the ascent added to
        // each line's top below.
        const double top = row.center().y() - (nm.height() + im.height()) / 2;
        p->setFont(nameFont);
        p->setPen(PMTheme::textPrimary);
        p->drawText(QPointF(left, top + nm.ascent()),
            nm.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, width));
        p->setFont(idFont);
        p->setPen(PMTheme::textTertiary);
        // Elided in the middle, so that both the start and the end of a long ID stay readable.
        p->drawText(QPointF(left, top + nm.height() + im.ascent()),
            im.elidedText(index.data(idRole).toString(), Qt::ElideMiddle, width));
        p->restore();
    }
};

} // namespace

std::vector<DesktopEntry> filterApplications(const std::vector<DesktopEntry>& applications, const QString& query)
{
    // Splitting on runs of blanks with the empty parts dropped means that a query of blanks alone
    // has no words, and all_of over no words is true, so each application stays. Words match in
    // any order and each may match the name or the ID: "calc gnome" finds "org.gnome.Calculator".
    const QStringList words = query.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    std::vector<DesktopEntry> out;
    std::copy_if(applications.begin(), applications.end(), std::back_inserter(out), [&](const DesktopEntry& e) {
        return std::all_of(words.begin(), words.end(), [&](const QString& w) {
            return e.name.contains(w, Qt::CaseInsensitive) || e.id.contains(w, Qt::CaseInsensitive);
        });
    });
    return out;
}

QString pickerDisplayName(const ApplicationCatalog& catalog, const QString& bundleID)
{
    if (bundleID.isEmpty())
        return {};
    const auto entry = catalog.find(bundleID);
    // An entry with an empty name looks the same to the caller as an unknown ID;
    // AppPicker::refresh() then shows the ID in both cases.
    return entry ? entry->name : QString();
}

AppChooserDialog::AppChooserDialog(std::vector<DesktopEntry> applications, QWidget* parent)
    : QDialog(parent)
    , m_applications(std::move(applications))
{
    setWindowTitle(QStringLiteral("Choose App"));
    setWindowModality(Qt::WindowModal);
    resize(420, 480);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    m_search = new PMTextField(QStringLiteral("Search applications"), false, this);
    // The key presses go to the inner line edit, not to the field around it, so that is where
    // eventFilter() has to listen.
    m_search->lineEdit()->installEventFilter(this);
    m_search->lineEdit()->setAccessibleName(QStringLiteral("Search applications"));
    column->addWidget(m_search);

    m_list = new QListWidget(this);
    // The view does not take ownership of a delegate; the list as its parent is what frees it.
    m_list->setItemDelegate(new ApplicationRowDelegate(m_list));
    m_list->setAccessibleName(QStringLiteral("Applications"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    m_list->setUniformItemSizes(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette colors = m_list->palette();
    colors.setColor(QPalette::Base, PMTheme::field);
    m_list->setPalette(colors);
    m_list->viewport()->setAutoFillBackground(true);
    column->addWidget(m_list, 1);

    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    auto* cancel = new PMButton(ButtonStyle::secondary, QStringLiteral("Cancel"), this);
    m_choose = new PMButton(ButtonStyle::primary, QStringLiteral("Choose"), this);
    footer->addWidget(cancel);
    footer->addWidget(m_choose);
    column->addLayout(footer);

    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_choose, &QAbstractButton::clicked, this, &AppChooserDialog::chooseCurrent);
    // Activation is the style's business (one click on some desktops); a
    // double click always takes the row.
    connect(m_list, &QListWidget::itemActivated, this, &AppChooserDialog::chooseCurrent);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &AppChooserDialog::chooseCurrent);
    // The row is -1 when nothing is current, which turns the button off. The lambda uses m_choose,
    // so the button has to exist before the first refill().
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        m_choose->setEnabled(row >= 0);
        m_choose->setDisabledLook(row < 0);
    });
    connect(m_search, &PMTextField::textChanged, this, &AppChooserDialog::refill);
    // With the search field still empty this lists all the applications and sets the button's
    // first state.
    refill();
    m_search->setFocus();
}

QStringList AppChooserDialog::listedIDs() const
{
    QStringList ids;
    for (int i = 0; i < m_list->count(); ++i)
        ids << m_list->item(i)->data(idRole).toString();
    return ids;
}

// Starts from m_applications each time and not from the rows shown, so deleting a letter of the
// query brings rows back.
void AppChooserDialog::refill()
{
    m_list->clear();
    for (const DesktopEntry& entry : filterApplications(m_applications, m_search->text())) {
        // Giving the list as parent both appends the item and hands its ownership over; clear()
        // deletes it at the next refill.
        auto* item = new QListWidgetItem(entry.name, m_list);
        item->setData(idRole, entry.id);
        item->setData(Qt::DecorationRole, AppIconImage::iconForKey(entry.icon));
        item->setToolTip(entry.id);
    }
    // The first match becomes current, so Return takes the top hit straight after typing.
    m_list->setCurrentRow(m_list->count() > 0 ? 0 : -1);
    // Set here as well because currentRowChanged comes only when the row changes: a list that is
    // empty from the start stays at -1 and sends nothing.
    m_choose->setEnabled(m_list->currentRow() >= 0);
    m_choose->setDisabledLook(m_list->currentRow() < 0);
}

void AppChooserDialog::chooseCurrent()
{
    const QListWidgetItem* item = m_list->currentItem();
    // A double click can arrive both as an activation and as a double click. The first one hides
    // the dialog through accept(), so the visibility test drops the second and the choice is
    // emitted once.
    if (!item || !isVisible())
        return;
    // Emitted before accept(), while the item and the dialog are both still there to be read.
    emit applicationChosen(item->data(idRole).toString());
    accept();
}

bool AppChooserDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The list follows the arrow keys while the search field keeps the focus.
    if (watched == m_search->lineEdit() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const int row = m_list->currentRow();
        // On the last row the key is not consumed and goes on to the line edit; the selection does
        // not wrap around.
        if (key == Qt::Key_Down && row + 1 < m_list->count()) {
            m_list->setCurrentRow(row + 1);
            return true;
        }
        if (key == Qt::Key_Up && row > 0) {
            m_list->setCurrentRow(row - 1);
            return true;
        }
        // Consumed even when no row is current and chooseCurrent() does nothing, so the key does
        // not go on to the line edit or the dialog.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            chooseCurrent();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void AppChooserDialog::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), PMTheme::windowBackground); }

AppPicker::AppPicker(std::shared_ptr<const ApplicationCatalog> catalog, QWidget* parent)
    : QWidget(parent)
    , m_catalog(std::move(catalog))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_label = new PMText({}, fonts::font(13), PMTheme::textPrimary, this);
    row->addWidget(m_label, 1, Qt::AlignVCenter);
    m_choose = new PMButton(ButtonStyle::secondary, QStringLiteral("Choose\u2026"), this);
    row->addWidget(m_choose, 0, Qt::AlignVCenter);
    connect(m_choose, &QAbstractButton::clicked, this, &AppPicker::openChooser);
    refresh();
}

void AppPicker::setBundleID(const QString& bundleID)
{
    m_bundleID = bundleID;
    refresh();
}

void AppPicker::refresh()
{
    // Without a catalog the name stays empty and the label falls back to the bare ID.
    m_displayName = m_catalog ? pickerDisplayName(*m_catalog, m_bundleID) : QString();
    if (!m_displayName.isEmpty()) {
        m_label->setText(m_displayName);
        m_label->setColor(PMTheme::textPrimary);
    } else {
        m_label->setText(m_bundleID.isEmpty() ? QStringLiteral("No app selected") : m_bundleID);
        m_label->setColor(PMTheme::textSecondary);
    }
    // The tooltip carries the ID in both cases, so it can be read even when the label shows a
    // name.
    m_label->setToolTip(m_bundleID);
}

void AppPicker::openChooser()
{
    // A second click while the list is open does nothing. The guarded pointer turns null once the
    // closed dialog is deleted, which lets the next click open a new one.
    if (m_chooser || !m_catalog)
        return;
    // The list is read afresh each time: applications come and go.
    auto* chooser = new AppChooserDialog(m_catalog->visible(), this);
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    m_chooser = chooser;
    // The dialog is the picker's child: it dies with the picker, and so does
    // this connection.
    connect(chooser, &AppChooserDialog::applicationChosen, this, [this](const QString& id) {
        // Stored and shown before the signal, so a listener that asks for bundleID() or
        // displayName() gets the new values.
        m_bundleID = id;
        refresh();
        emit bundleIDChanged(id);
    });
    // Returns at once; the result comes later through the connection above, and a cancelled dialog
    // sends none.
    chooser->open();
}

} // namespace pm
