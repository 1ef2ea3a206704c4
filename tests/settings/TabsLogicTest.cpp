/*
 * Passes values straight to the functions behind the settings pages and compares their answers,
 * with no window and no event loop. Most checks are tables whose rows sit on both sides of a
 * limit, so moving a limit breaks a named row. The crash report tests need real files and links,
 * which their fixture makes in a temporary folder. How the pages use these answers is tested with
 * the widgets in TabsPagesTest.
 */
#include "app/GlobalPauseShortcut.h"
#include "app/UpdateController.h"
#include "settings/AboutTab.h"
#include "settings/AdvancedTab.h"
#include "settings/GeneralTab.h"
#include "settings/PermissionsTab.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

// GoogleTest finds this through the namespace of its argument. QString is in the global one, so
// the function has to stand outside `pm`. The quotes make empty strings and spaces at the ends
// visible in a failure.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace pm {
namespace {

// Four ranges: 0 is off, anything else up to 100 is snappy, 101 to 499 waits, and 500 or more is
// patient. A negative value such as -50 falls in with the snappy ones, not with off.
TEST(HoldOffCaption, FirstSentenceByRangeThenTheSuggestion)
{
    const QString suggestion = QStringLiteral("Suggested 150–350 ms — about one word at a normal speaking pace.");
    const struct {
        qint64 ms;
        const char* starts;
    } cases[] = {
        {0, "Off — overlapping phrases fire as soon as the shorter one is heard. "},
        {1, "Snappy. "},
        {50, "Snappy. "},
        {100, "Snappy. "},
        {-50, "Snappy. "},
        {101, "Wait this long when a longer phrase could still complete. Only applies to overlapping phrases. "},
        {250, "Wait this long "},
        {499, "Wait this long "},
        {500, "Patient. Good if your overlapping phrases are long or you speak slowly. "},
        {700, "Patient. "},
        {1000, "Patient. "},
    };
    for (const auto& c : cases) {
        const QString caption = holdOffCaption(c.ms);
        EXPECT_TRUE(caption.startsWith(QString::fromUtf8(c.starts))) << c.ms << ": " << caption.toStdString();
        // The full stop and space in front check that the first part ends as a sentence, with the
        // suggestion right after it.
        EXPECT_TRUE(caption.endsWith(QStringLiteral(". ") + suggestion)) << c.ms;
    }
    // One caption is compared whole, since a start and an end that match would still allow extra
    // words between them.
    EXPECT_EQ(holdOffCaption(0),
        QStringLiteral("Off — overlapping phrases fire as soon as the shorter one is heard. ") + suggestion);
}

// Each of the two values falls back by itself, and versionLine() applies the same fallbacks when
// it is given none.
TEST(AboutValues, VersionAndBuildFallBackWhenTheBuildHasNone)
{
    EXPECT_EQ(appVersionString(QString()), QStringLiteral("1.0"));
    EXPECT_EQ(appBuildString(QString()), QStringLiteral("1"));
    EXPECT_EQ(versionLine(QString(), QString()), QStringLiteral("Version 1.0 \u00b7 build 1"));
    EXPECT_EQ(
        versionLine(QStringLiteral("2.3"), QStringLiteral("118")), QStringLiteral("Version 2.3 \u00b7 build 118"));
}

// The website's address ends in a slash here, and the links below it still have a single slash
// before `privacy` and `terms`.
TEST(AboutValues, LinksFromTheWebsiteAndTheSupportAddress)
{
    const AboutLinks links
        = aboutLinks(QStringLiteral("https://parlomatic.example/"), QStringLiteral("help@parlomatic.example"));
    EXPECT_EQ(links.website, QUrl(QStringLiteral("https://parlomatic.example/")));
    EXPECT_EQ(links.privacy, QUrl(QStringLiteral("https://parlomatic.example/privacy")));
    EXPECT_EQ(links.terms, QUrl(QStringLiteral("https://parlomatic.example/terms")));
    EXPECT_EQ(links.support, QUrl(QStringLiteral("mailto:help@parlomatic.example")));
    EXPECT_TRUE(links.support.query().isEmpty());

    // Addresses that do not form a link leave their rows without one.
    for (const char* bad : {"", "parlomatic.example", "javascript:alert(1)", "file:///etc/passwd", "https://"}) {
        // The support address is left well formed, so that the website's address is the one thing
        // at fault.
        const AboutLinks l = aboutLinks(QString::fromUtf8(bad), QStringLiteral("a@b"));
        EXPECT_FALSE(l.website.isValid()) << bad;
        EXPECT_FALSE(l.privacy.isValid()) << bad;
        EXPECT_FALSE(l.terms.isValid()) << bad;
    }
    // Besides what is no address at all, this refuses a leading dash, which a command could take
    // for an option, a query that would fill in parts of the mail, and a comma that would add a
    // second recipient.
    for (const char* bad : {"", "help", "-x@evil", "a@b?subject=x", "a@b, c@d"})
        EXPECT_FALSE(aboutLinks(QStringLiteral("https://x.example"), QString::fromUtf8(bad)).support.isValid()) << bad;
}

// One UpdateCheck goes through the outcomes and keeps the fields of the earlier ones. The last
// step still holds a version and a release page, and neither shows up in the failure's text: the
// outcome decides what is used.
TEST(UpdateAnswer, EachOutcomeIsSaid)
{
    UpdateCheck check;
    // Said in words, not by the preference's key.
    EXPECT_EQ(updateAnswerText(check), QStringLiteral("No release feed is set, so nothing was checked."));
    check.outcome = UpdateCheck::Outcome::upToDate;
    check.latestVersion = QStringLiteral("0.1.0");
    EXPECT_EQ(updateAnswerText(check), QStringLiteral("Parlomatic is up to date (the latest version is 0.1.0)."));
    check.outcome = UpdateCheck::Outcome::available;
    check.latestVersion = QStringLiteral("0.2.0");
    check.releasePage = QUrl(QStringLiteral("https://x.example/0.2.0"));
    EXPECT_EQ(updateAnswerText(check), QStringLiteral("Version 0.2.0 is available: https://x.example/0.2.0"));
    check.outcome = UpdateCheck::Outcome::failed;
    check.error = QStringLiteral("<b>boom</b>");
    // The error comes back just as it is, angle brackets included, so what shows it has to treat
    // it as plain text.
    EXPECT_EQ(updateAnswerText(check), QStringLiteral("<b>boom</b>"));
}

// Covers which presses may become a shortcut. A key with Ctrl, Alt or Meta may, and so may a
// function key alone. A letter that is bare or has just Shift, a lone modifier, and a key without
// a stored code may not.
TEST(GlobalPauseRecorder, KeyPressesBecomeStoredShortcuts)
{
    const Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    const struct {
        int evdev;
        Qt::KeyboardModifiers modifiers;
        std::optional<HotKey> expected;
    } cases[] = {
        {KEY_P, ctrlAlt, HotKey{35, HotKey::controlFlag | HotKey::optionFlag}},
        {KEY_SPACE, Qt::MetaModifier | Qt::ShiftModifier, HotKey{49, HotKey::commandFlag | HotKey::shiftFlag}},
        {KEY_F5, Qt::NoModifier, HotKey{96, 0}}, // a function key alone
        {KEY_KPENTER, Qt::ControlModifier, HotKey{76, HotKey::controlFlag}},
        {KEY_P, Qt::NoModifier, std::nullopt}, // would steal typing
        {KEY_P, Qt::ShiftModifier, std::nullopt}, {KEY_LEFTCTRL, Qt::ControlModifier, std::nullopt}, // a modifier alone
        {KEY_RIGHTALT, Qt::AltModifier, std::nullopt}, {KEY_CAPSLOCK, Qt::ControlModifier, std::nullopt},
        {KEY_PRINT, Qt::ControlModifier, std::nullopt}, // no stored code
        {-8, Qt::ControlModifier, std::nullopt}, // no keycode at all
    };
    // X keycodes are the kernel's evdev codes plus 8, so the row with -8 passes keycode 0.
    for (const auto& c : cases)
        EXPECT_EQ(hotKeyForKeyPress(c.evdev + 8, c.modifiers), c.expected) << "evdev " << c.evdev;

    const HotKey all{0, HotKey::commandFlag | HotKey::optionFlag | HotKey::controlFlag | HotKey::shiftFlag};
    // The four flags together fill the four lowest bits: 1 + 2 + 4 + 8 = 15.
    EXPECT_EQ(modifierSetOf(all).rawValue, 15);
    EXPECT_EQ(modifierSetOf(HotKey{0, HotKey::controlFlag}), ModifierSet::control());
}

// Gives each test an empty crash folder inside a temporary one. The outer folder also serves as a
// place outside the reports, for a file that must not be offered.
class CrashReports : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir().mkpath(folder()));
    }
    QString folder() const { return m_dir.filePath(QStringLiteral("crashes")); }
    // Without `in` the file goes to the crash folder. The canonical path is returned because
    // newestCrashReport() answers in that form, which differs from the plain path when the
    // temporary folder is reached through a link.
    QString write(const QString& name, const QString& in = {}) const
    {
        const QString path = QDir(in.isEmpty() ? folder() : in).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("report");
        return QFileInfo(path).canonicalFilePath();
    }
    QTemporaryDir m_dir;
};

// A missing folder and an empty one both give no report instead of an error.
TEST_F(CrashReports, TheNewestByItsTimeInTheName)
{
    EXPECT_EQ(newestCrashReport(m_dir.filePath(QStringLiteral("missing"))), std::nullopt);
    EXPECT_EQ(newestCrashReport(folder()), std::nullopt);
    write(QStringLiteral("crash-2026-12-16T23-59-59Z.log"));
    const QString later = write(QStringLiteral("crash-2026-12-17T08-00-00Z.log"));
    // The date counts before the hour: 08:00 on the 17th is later than 23:59 on the 16th.
    EXPECT_EQ(newestCrashReport(folder()), later);
    // A second crash in the same second is newer than the first.
    const QString second = write(QStringLiteral("crash-2026-12-17T08-00-00Z-2.log"));
    // Comparing the names as plain text would get this wrong: `-` sorts before `.`, so `Z-2.log`
    // would come before `Z.log`.
    EXPECT_EQ(newestCrashReport(folder()), second);
}

TEST_F(CrashReports, NothingButReportsDirectlyInTheFolder)
{
    const QString report = write(QStringLiteral("crash-2026-12-16T10-00-00Z.log"));
    // Names that sort later but are no crash report, a folder of a report's
    // name, and links that lead out of the folder are never offered.
    write(QStringLiteral("zzz.log"));
    write(QStringLiteral("crash-2026-12-17T10-00-00Z.log.bak"));
    write(QStringLiteral(".crash-2026-12-18T10-00-00Z.log"));
    ASSERT_TRUE(QDir(folder()).mkdir(QStringLiteral("crash-2026-12-19T10-00-00Z.log")));
    const QString secret = write(QStringLiteral("secret.txt"), m_dir.path());
    ASSERT_TRUE(QFile::link(secret, QDir(folder()).filePath(QStringLiteral("crash-2026-12-20T10-00-00Z.log"))));
    // The real report has the earliest date of them, so a single wrong name let through would win
    // and fail this check.
    EXPECT_EQ(newestCrashReport(folder()), report);

    // A link to a report inside the folder is that report.
    ASSERT_TRUE(QFile::link(report, QDir(folder()).filePath(QStringLiteral("crash-2026-12-21T10-00-00Z.log"))));
    // The answer is the path the link leads to, not the link's own name with its later date.
    EXPECT_EQ(newestCrashReport(folder()), report);
}

} // namespace
} // namespace pm
