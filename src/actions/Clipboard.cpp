/*
 * Sets the clipboard image and waits for the outcome, so that a caller on another thread still
 * gets a Status for the finished write.
 */
#include "actions/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QThread>

namespace pm {

Status copyImageToClipboard(const QImage& image)
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return failed(QStringLiteral("no clipboard outside a graphical session"));
    Status result = failed(QStringLiteral("the clipboard did not answer"));
    auto put = [&] {
        if (QClipboard* clipboard = QGuiApplication::clipboard()) {
            clipboard->setImage(image);
            result = succeeded();
        }
    };
    // A blocking queued call to one's own thread would deadlock. Waiting also keeps `image` and
    // `result` valid, which `put` holds by reference.
    if (QThread::currentThread() == app->thread())
        put();
    else
        QMetaObject::invokeMethod(app, put, Qt::BlockingQueuedConnection);
    return result;
}

} // namespace pm
