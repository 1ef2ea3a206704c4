#pragma once

#include "platform/Applications.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QListWidget;

namespace pm {

class PMButton;
class PMText;
class PMTextField;

// The applications whose name or ID holds every word of the query (letter
// case ignored), in the order given; an empty query keeps them all.
std::vector<DesktopEntry> filterApplications(const std::vector<DesktopEntry>& applications, const QString& query);

// The name the picker shows for an ID: the entry's name, or empty for an
// empty ID or one the catalog does not know.
QString pickerDisplayName(const ApplicationCatalog& catalog, const QString& bundleID);

// The list the picker opens: the installed applications (icon, name, ID)
// under a search field. Return or a double click takes the current row,
// Escape or Cancel closes it without a choice.
class AppChooserDialog : public QDialog {
    Q_OBJECT
public:
    AppChooserDialog(std::vector<DesktopEntry> applications, QWidget* parent = nullptr);

    PMTextField* searchField() const { return m_search; }
    QListWidget* list() const { return m_list; }
    PMButton* chooseButton() const { return m_choose; }
    // The IDs listed now, in order.
    QStringList listedIDs() const;

signals:
    void applicationChosen(const QString& id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refill();
    void chooseCurrent();

    std::vector<DesktopEntry> m_applications;
    PMTextField* m_search;
    QListWidget* m_list;
    PMButton* m_choose;
};

// The row with which a step chooses its application: the application's name
// (or its ID in the secondary colour when it is not installed, or "No app
// selected"), and "Choose…", which opens the list of installed applications.
// setBundleID() only shows; bundleIDChanged() is emitted only when the user
// picked an application.
class AppPicker : public QWidget {
    Q_OBJECT
public:
    explicit AppPicker(std::shared_ptr<const ApplicationCatalog> catalog, QWidget* parent = nullptr);

    void setBundleID(const QString& bundleID);
    QString bundleID() const { return m_bundleID; }
    QString displayName() const { return m_displayName; }
    // What the row's text shows now.
    PMText* label() const { return m_label; }
    PMButton* chooseButton() const { return m_choose; }
    // The list while it is open, else null.
    AppChooserDialog* chooser() const { return m_chooser; }

signals:
    void bundleIDChanged(const QString& bundleID);

private:
    void openChooser();
    void refresh();

    std::shared_ptr<const ApplicationCatalog> m_catalog;
    QString m_bundleID;
    QString m_displayName;
    PMText* m_label;
    PMButton* m_choose;
    QPointer<AppChooserDialog> m_chooser;
};

} // namespace pm
