/*
 * Opens the real consent question, finds its message box among the application's top-level
 * widgets, and answers it by a click or a rejection. The callback stores the answer in an
 * optional, so a test can tell "not answered yet" from a refusal. Each answer is awaited for up to
 * two seconds, as it need not arrive during the click. A QApplication must exist, since widgets
 * are shown and grabbed.
 */
#include "app/ConsentDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace pm {
namespace {

// Hidden boxes are skipped, so a question that is closed but not yet destroyed does not count as
// open. Null means that none is showing.
QMessageBox* openQuestion()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("parlomatic-consent") && w->isVisible())
            return qobject_cast<QMessageBox*>(w);
    return nullptr;
}

// The text must match exactly. If no button has it, nothing is clicked and the caller's wait for
// an answer runs out.
void click(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* b : box->buttons())
        if (b->text() == text)
            QTest::mouseClick(b, Qt::LeftButton);
}

TEST(ConsentDialog, TheAnswerIsTheButtonTheUserChose)
{
    struct Case {
        PermissionKind kind;
        const char* button;
        bool agreed;
    };
    for (const Case c :
        {Case{PermissionKind::microphone, "Allow", true}, Case{PermissionKind::speech, "Don't Allow", false}}) {
        ConsentDialog dialog;
        std::optional<bool> answer;
        dialog.ask({c.kind}, [&](bool agreed) { answer = agreed; });
        QMessageBox* box = openQuestion();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), ConsentDialog::title(c.kind));
        // In the windows' dark look, not Qt's light default.
        const QImage shown = box->grab().toImage();
        // A point near the corner, clear of the text, gives the background: it must be dark, and
        // the text colour light.
        EXPECT_LT(qGray(shown.pixel(3, 3)), 60);
        EXPECT_GT(qGray(box->palette().color(QPalette::WindowText).rgb()), 180);
        EXPECT_FALSE(answer); // nothing is decided for the user
        click(box, QString::fromUtf8(c.button));
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 2000));
        EXPECT_EQ(*answer, c.agreed);
        QApplication::processEvents();
    }
}

TEST(ConsentDialog, TheMicrophoneAndSpeechAreOneQuestion)
{
    ConsentDialog dialog;
    std::optional<bool> answer;
    dialog.ask({PermissionKind::microphone, PermissionKind::speech}, [&](bool agreed) { answer = agreed; });
    QMessageBox* box = openQuestion();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Allow Parlomatic to use the microphone and recognise speech?"));
    // Both explanations, so the one answer is an informed one for both.
    EXPECT_TRUE(box->informativeText().contains(ConsentDialog::explanation(PermissionKind::microphone)));
    EXPECT_TRUE(box->informativeText().contains(ConsentDialog::explanation(PermissionKind::speech)));
    click(box, QStringLiteral("Allow"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 2000));
    EXPECT_TRUE(*answer);
    // Lets the closed box's pending events run first, so the check below would find a second
    // question if one had been opened for speech.
    QApplication::processEvents();
    EXPECT_EQ(openQuestion(), nullptr);
}

TEST(ConsentDialog, ClosingTheQuestionIsARefusal)
{
    ConsentDialog dialog;
    std::optional<bool> answer;
    dialog.ask({PermissionKind::microphone}, [&](bool agreed) { answer = agreed; });
    QMessageBox* box = openQuestion();
    ASSERT_NE(box, nullptr);
    // Ends the box without a button being clicked. The callback must still come, with false, so
    // that whoever asked is not left waiting.
    box->reject();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 2000));
    EXPECT_FALSE(*answer);
}

} // namespace
} // namespace pm
