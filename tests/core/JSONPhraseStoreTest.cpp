/*
 * Drives JSONPhraseStore against real files in a temporary folder and checks what it loads, saves,
 * sets aside and reports. A test puts bytes on disk, calls load() or a changing operation, then
 * compares the list in memory, the file decoded through PhraseJson and the lists that were
 * published. A fixed clock makes the names of set-aside copies predictable, so a test can look for
 * one or occupy it beforehand. Two rules run through the tests: a failed save leaves list, file
 * and subscribers as they were, and content the store could not read is moved away or left alone,
 * not overwritten.
 */
#include "core/JSONPhraseStore.h"
#include "core/PhraseJson.h"
#include "support/ReadOnlyFolder.h"
#include "support/SmallDisk.h"
#include "support/SpecialFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <sys/stat.h>

using namespace pm;

namespace {

// Serves as the store's clock. As it stands still, two files set aside in one test compete for the
// same backup name.
const QDateTime fixedNow(QDate(2025, 1, 31), QTime(9, 15, 2), Qt::UTC);

// Without an id argument each call draws a new one, so two phrases with the same trigger still
// differ. Pass an id to build duplicates.
Phrase makePhrase(const QString& trigger, bool enabled = true, QUuid id = QUuid::createUuid())
{
    return Phrase::make(id, trigger, Action::toggleMute(), enabled, 1, 0, fixedNow);
}

// Gives an empty array both for an empty file and for one that cannot be opened, so a test that
// needs to tell them apart also checks that the file exists.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT_TRUE returns from this helper alone; the calling test is marked as failed but
// goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The members depend on their order: folder is built from tmp, file from folder and store from
// file. Since tmp comes first it is destroyed last, and the folder is removed after the store is
// gone.
class StoreTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString folder = tmp.filePath(QStringLiteral("Parlomatic"));
    QString file = folder + QStringLiteral("/config.json");
    JSONPhraseStore store{file, [] { return fixedNow; }};
    QList<QList<Phrase>> published;

    void SetUp() override
    {
        // Keeps each published list, so the size counts publications and back() is the latest
        // state.
        QObject::connect(&store, &PhraseStore::published, [this](const QList<Phrase>& l) { published.append(l); });
    }
    QString backup() const { return JSONPhraseStore::backupPath(file, fixedNow); }
};

TEST_F(StoreTest, MissingFileLoadsEmptyAndCreatesNothing)
{
    // Loading twice publishes twice although the list stays empty. Neither load creates the
    // folder; the first save does.
    store.load();
    store.load();
    EXPECT_EQ(published.size(), 2);
    EXPECT_TRUE(store.phrases().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder));

    store.add(makePhrase(QStringLiteral("first")));
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(PhraseJson::decode(readAll(file)), store.phrases());
}

TEST_F(StoreTest, EmptyArrayLoadsAndStaysInPlace)
{
    // An empty array is a valid list. A file of zero bytes is not, and is moved aside in the next
    // test.
    writeFile(file, "[]");
    store.load();
    EXPECT_TRUE(store.phrases().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_FALSE(QFileInfo::exists(backup()));
}

TEST_F(StoreTest, UndecodableFilesAreMovedAside)
{
    // The time in the name has hyphens where ISO 8601 puts colons, so 09:15:02 becomes 09-15-02.
    EXPECT_EQ(backup(), file + QStringLiteral(".corrupted-2025-01-31T09-15-02Z"));
    const QByteArray good = PhraseJson::encode({makePhrase(QStringLiteral("a"))});
    QByteArray oneBad = good;
    // Action names are case-sensitive, and one unknown name makes the whole file undecodable.
    oneBad.replace("toggleMute", "toggleMUTE");
    // A lone surrogate could not be saved back as it was.
    QByteArray loneSurrogate = good;
    loneSurrogate.replace("\"a\"", "\"a\\ud800\"");
    // If the encoder wrote the trigger differently, replace() would find nothing and the loop
    // would be handed a good file.
    ASSERT_NE(loneSurrogate, good);
    for (const QByteArray& bad : {QByteArray(), QByteArray("{not json"), oneBad, loneSurrogate}) {
        // The copy from the previous round would still hold the backup name, and the next bad file
        // could then not be moved.
        QFile::remove(backup());
        writeFile(file, bad);
        store.load();
        EXPECT_TRUE(store.phrases().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(file));
        EXPECT_EQ(readAll(backup()), bad);
    }

    const Phrase p = makePhrase(QStringLiteral("new"));
    // Moving the bad file freed its name, so the store is not blocked and this save writes a new
    // file.
    store.add(p);
    EXPECT_EQ(PhraseJson::decode(readAll(file)), QList<Phrase>{p});
}

TEST_F(StoreTest, UnreadableFileIsMovedAsideNotOverwritten)
{
    // A folder where the file should be cannot be read, even by root.
    ASSERT_TRUE(QDir().mkpath(file));
    writeFile(file + QStringLiteral("/keep.txt"), "user data");
    store.load();
    EXPECT_TRUE(store.phrases().isEmpty());
    // The folder was renamed as a whole, so its content is found below the backup name.
    EXPECT_EQ(readAll(backup() + QStringLiteral("/keep.txt")), QByteArray("user data"));

    store.add(makePhrase(QStringLiteral("a")));
    EXPECT_EQ(store.phrases().size(), 1);
}

TEST_F(StoreTest, FileThatCannotBeMovedBlocksEverySave)
{
    // The backup name is taken (a second bad file in the same second), so the
    // bad file stays; saving must not replace it.
    writeFile(file, "garbage");
    writeFile(backup(), "earlier backup");
    store.load();
    EXPECT_TRUE(store.phrases().isEmpty());
    EXPECT_TRUE(store.isBlocked());
    // A blocked load still publishes its empty list once. The refused saves below must not add to
    // this count.
    EXPECT_EQ(published.size(), 1);

    EXPECT_THROW(store.add(makePhrase(QStringLiteral("a"))), StoreError);
    // Removing an unknown id would rewrite the file too, so it is refused like any other save.
    EXPECT_THROW(store.remove(QUuid::createUuid()), StoreError);
    EXPECT_EQ(readAll(file), QByteArray("garbage"));
    EXPECT_EQ(readAll(backup()), QByteArray("earlier backup"));
    EXPECT_TRUE(store.phrases().isEmpty());
    EXPECT_EQ(published.size(), 1);

    // Once the way is clear, the next save moves the file aside and goes on.
    QFile::remove(backup());
    const Phrase p = makePhrase(QStringLiteral("a"));
    // The same store object recovers without another load(): the save retries the move before it
    // writes.
    store.add(p);
    EXPECT_EQ(readAll(backup()), QByteArray("garbage"));
    EXPECT_EQ(PhraseJson::decode(readAll(file)), QList<Phrase>{p});
    EXPECT_FALSE(store.isBlocked());
}

TEST_F(StoreTest, FailedSavesLeaveListFileAndSubscribersAlone)
{
    const Phrase a = makePhrase(QStringLiteral("a"));
    store.load();
    store.add(a);
    // Taken after one good save, so the failing ones have a list, a file and a publication count
    // to damage.
    const QByteArray before = readAll(file);
    const int publishedBefore = static_cast<int>(published.size());

    Phrase infinite = makePhrase(QStringLiteral("b"));
    // JSON has no notation for infinity, so this phrase cannot be encoded.
    infinite.cooldownSeconds = std::numeric_limits<double>::infinity();
    EXPECT_THROW(store.add(infinite), StoreError);

    Phrase tooDeep = makePhrase(QStringLiteral("c"));
    // The starting action has depth 1 and each round wraps it in one more macro, which ends one
    // level over the limit. If maxMacroDepth were 3, three rounds would give depth 4.
    for (int i = 0; i < maxMacroDepth; ++i)
        tooDeep.action = Action::macro({tooDeep.action});
    EXPECT_THROW(store.add(tooDeep), StoreError);

    EXPECT_EQ(store.phrases(), QList<Phrase>{a});
    EXPECT_EQ(readAll(file), before);
    EXPECT_EQ(published.size(), publishedBefore);
}

TEST_F(StoreTest, FolderThatCannotBeCreatedFailsTheSave)
{
    // A plain file where the folder should be.
    writeFile(tmp.filePath(QStringLiteral("blocker")), "x");
    // No folder can be made beneath a plain file, whatever the user's rights, so this fails for
    // root as well.
    JSONPhraseStore blocked(tmp.filePath(QStringLiteral("blocker/Parlomatic/config.json")));
    int count = 0;
    QObject::connect(&blocked, &PhraseStore::published, [&] { ++count; });
    EXPECT_THROW(blocked.add(makePhrase(QStringLiteral("a"))), StoreError);
    // The new phrase is not kept in memory either: the list changes only together with the file.
    EXPECT_TRUE(blocked.phrases().isEmpty());
    EXPECT_EQ(count, 0);
}

TEST_F(StoreTest, ChangingOperationsPublishOncePerChange)
{
    // Two phrases share this id to show how far an operation reaches: update() changes the first
    // match, while remove() takes both.
    const QUuid dup = QUuid::createUuid();
    const Phrase first = makePhrase(QStringLiteral("same"), true, dup);
    const Phrase second = makePhrase(QStringLiteral("other"), true, dup);
    store.load();
    store.add(first);
    store.add(second);
    EXPECT_EQ(store.phrases().size(), 2);

    Phrase edited = first;
    edited.trigger = QStringLiteral("edited");
    store.update(edited);
    EXPECT_EQ(store.phrases()[0].trigger, QStringLiteral("edited"));
    EXPECT_EQ(store.phrases()[1].trigger, QStringLiteral("other"));

    // An update or a setEnabled for an id that is not in the list publishes nothing, so the count
    // must stay here. The later checks add 1, 2 and 3 to it.
    const int beforeNoops = static_cast<int>(published.size());
    store.update(makePhrase(QStringLiteral("nobody")));
    store.setEnabled(QUuid::createUuid(), false);
    EXPECT_EQ(published.size(), beforeNoops);

    store.setEnabled(dup, true); // same value still saves
    EXPECT_EQ(published.size(), beforeNoops + 1);

    store.remove(QUuid::createUuid()); // unknown id still rewrites and publishes
    EXPECT_EQ(published.size(), beforeNoops + 2);
    EXPECT_EQ(store.phrases().size(), 2);

    // Both duplicates go in a single change, so this adds one publication and not two.
    store.remove(dup);
    EXPECT_TRUE(store.phrases().isEmpty());
    EXPECT_EQ(published.size(), beforeNoops + 3);
    EXPECT_EQ(published.back(), store.phrases());
    EXPECT_EQ(PhraseJson::decode(readAll(file)), store.phrases());
}

TEST_F(StoreTest, ReloadReadsWhatWasSaved)
{
    store.load();
    store.add(makePhrase(QStringLiteral("open mail")));
    store.add(makePhrase(QStringLiteral("off"), false));
    // A trigger that is already in the list is kept as a second phrase, not merged.
    // enabledTriggers() therefore names it twice and leaves out the disabled one.
    store.add(makePhrase(QStringLiteral("open mail")));
    EXPECT_EQ(store.enabledTriggers(), (QStringList{QStringLiteral("open mail"), QStringLiteral("open mail")}));

    // A second store on the same path has nothing in memory, so equal lists prove that order, ids
    // and dates survive the file.
    JSONPhraseStore again(file);
    again.load();
    EXPECT_EQ(again.phrases(), store.phrases());
}

TEST_F(StoreTest, SubscribeDeliversCurrentListFirst)
{
    store.load();
    store.add(makePhrase(QStringLiteral("a")));
    QObject context;
    QList<int> sizes;
    store.subscribe(&context, [&](const QList<Phrase>& l) { sizes.append(static_cast<int>(l.size())); });
    store.add(makePhrase(QStringLiteral("b")));
    // The 1 comes from subscribe() itself, which hands over the current list at once; the 2 comes
    // from the add that follows.
    EXPECT_EQ(sizes, (QList<int>{1, 2}));
}

TEST_F(StoreTest, LoadSaysWhatItFoundAndWhereTheFileIsKept)
{
    using Outcome = PhraseFileLoad::Outcome;
    // keptPath is where the unreadable content stands after the load: the backup when it was set
    // aside, the file itself when it was left in place, and empty when there was nothing to keep.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        Outcome outcome;
        QString keptPath;
    } cases[] = {
        {"no file", [] {}, Outcome::absent, {}},
        {"a good file", [&] { writeFile(file, PhraseJson::encode({makePhrase(QStringLiteral("a"))})); }, Outcome::read,
            {}},
        {"not JSON", [&] { writeFile(file, "{not json"); }, Outcome::setAside, backup()},
        {"not a file", [&] { QDir().mkpath(file); }, Outcome::setAside, backup()},
        {"backup name taken",
            [&] {
                writeFile(file, "garbage");
                writeFile(backup(), "earlier backup");
            },
            Outcome::leftInPlace, file},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A backup left by the case before would occupy the name and turn setAside into
        // leftInPlace.
        QDir(folder).removeRecursively();
        c.arrange();
        store.load();
        const PhraseFileLoad load = store.lastLoad();
        EXPECT_EQ(load.outcome, c.outcome);
        EXPECT_EQ(load.keptPath, c.keptPath);
        // A reason is given exactly when something was kept; a missing or a good file has neither
        // reason nor path.
        EXPECT_EQ(load.reason.isEmpty(), c.keptPath.isEmpty()) << load.reason.toStdString();
    }
}

TEST_F(StoreTest, ASaveRemovesCopiesThatAKilledSaveLeftAndNothingElse)
{
    store.load();
    store.add(makePhrase(QStringLiteral("a")));
    // A leftover is the file's own name, then .saving- and exactly six letters or digits.
    const QStringList leftByKills
        = {QStringLiteral("config.json.saving-AbC9eF"), QStringLiteral("config.json.saving-zzzzzz")};
    // Near misses that must survive: no saving- part, five characters instead of six, text after
    // the six, a hyphen among them, another file's name, and a backup of the store itself.
    const QStringList notOurs = {
        QStringLiteral("config.json.backup"),
        QStringLiteral("config.json.LJkECO"),
        QStringLiteral("config.json.saving-short"),
        QStringLiteral("config.json.saving-AbC9eF.mine"),
        QStringLiteral("config.json.saving-Ab-9eF"),
        QStringLiteral("other.json.saving-AbC9eF"),
        JSONPhraseStore::backupPath(QStringLiteral("config.json"), fixedNow),
    };
    for (const QString& name : leftByKills + notOurs)
        writeFile(folder + QLatin1Char('/') + name, PhraseJson::encode({makePhrase(name)}));

    const Phrase b = makePhrase(QStringLiteral("b"));
    store.add(b);
    EXPECT_EQ(store.phrases().size(), 2);
    EXPECT_EQ(PhraseJson::decode(readAll(file)), store.phrases());
    QStringList expected = notOurs;
    expected.append(QStringLiteral("config.json"));
    expected.sort();
    // Hidden files are listed too, so a stray copy under a dotted name would also fail the
    // comparison. The listing is ordered by name, hence the sort of the expected names.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
}

TEST_F(StoreTest, ASaveReplacesTheFileWhereItsLinkLeadsAndKeepsItsMode)
{
    const QString real = tmp.filePath(QStringLiteral("dotfiles/phrases.json"));
    writeFile(real, "[]");
    // The mode is set explicitly, so what the save has to preserve does not depend on the umask of
    // the test run.
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0640), 0);
    ASSERT_TRUE(QDir().mkpath(folder));
    // A save that renamed its new file onto this link would turn the link into a plain file and
    // leave the real one at the empty array. The link has to be followed first.
    ASSERT_TRUE(QFile::link(real, file));

    store.load();
    EXPECT_EQ(store.lastLoad().outcome, PhraseFileLoad::Outcome::read);
    store.add(makePhrase(QStringLiteral("a")));
    EXPECT_TRUE(QFileInfo(file).isSymLink());
    EXPECT_EQ(PhraseJson::decode(readAll(real)), store.phrases());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &st), 0);
    // The mask drops the file type and keeps the permission bits: a regular file reports 0100640,
    // which leaves 0640.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // The save must not leave a working copy in the folder the link leads to.
    EXPECT_EQ(QDir(QFileInfo(real).absolutePath()).entryList(QDir::Files), QStringList{QStringLiteral("phrases.json")});
}

// Another program's change to the file is kept aside before a save replaces
// it; a file deleted meanwhile leaves nothing to keep.
TEST_F(StoreTest, AChangeMadeByAnotherProgramIsKeptBeforeASave)
{
    // Part of the list in each case, so the edits start from a phrase the store knows and
    // setEnabled() finds its id at the end.
    const Phrase mine = makePhrase(QStringLiteral("mine"));
    struct Case {
        const char* name;
        std::function<void(const QString&)> edit;
        bool kept;
    };
    const Case cases[] = {
        {"an added phrase",
            [&](const QString& path) {
                writeFile(path, PhraseJson::encode({mine, makePhrase(QStringLiteral("added by hand"))}));
            },
            true},
        {"a changed trigger",
            [&](const QString& path) {
                Phrase changed = mine;
                changed.trigger = QStringLiteral("changed by hand");
                writeFile(path, PhraseJson::encode({changed}));
            },
            true},
        {"a broken file", [](const QString& path) { writeFile(path, "{ not json"); }, true},
        {"a deleted file", [](const QString& path) { QFile::remove(path); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder and a store per case keep one case's set-aside copies from taking the names the
        // next one expects.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("config.json"));
        writeFile(path, PhraseJson::encode({mine}));
        JSONPhraseStore s(path, [] { return fixedNow; });
        QStringList told;
        QObject::connect(&s, &PhraseStore::changedOnDisk, [&](const QString& kept) { told.append(kept); });
        s.load();
        s.add(makePhrase(QStringLiteral("before the edit")));
        ASSERT_TRUE(told.isEmpty()) << "the store's own writes are no change";

        c.edit(path);
        // Has to be read before the save below, which replaces these bytes. For the deleted file
        // it is empty.
        const QByteArray edited = readAll(path);
        const Phrase next = makePhrase(QStringLiteral("after the edit"));
        s.add(next);
        const QString keptPath = JSONPhraseStore::changedPath(path, fixedNow);
        if (c.kept) {
            EXPECT_EQ(told, QStringList{keptPath});
            EXPECT_EQ(readAll(keptPath), edited);
        } else {
            EXPECT_TRUE(told.isEmpty());
            EXPECT_FALSE(QFileInfo::exists(keptPath));
        }
        // The store's own list wins: the edit lives on in the kept copy and is not merged into the
        // saved file.
        EXPECT_EQ(PhraseJson::decode(readAll(path)).last(), next);

        // A second edit in the same second is kept under a name of its own.
        c.edit(path);
        // In the added-phrase case the second edit draws a new id, so its bytes differ from the
        // first and mixing up the two copies would show.
        const QByteArray again = readAll(path);
        // A removal is a save as well, so it makes the same check for foreign changes as add()
        // does.
        s.remove(next.id);
        if (c.kept) {
            ASSERT_EQ(told.size(), 2);
            EXPECT_EQ(told[1], keptPath + QStringLiteral("-2"));
            EXPECT_EQ(readAll(told[1]), again);
            EXPECT_EQ(readAll(keptPath), edited) << "the first kept copy stays";
        }
        // After a save the store must take the bytes it has just written as the known state, or
        // this call would report its own file as an edit.
        s.setEnabled(mine.id, false);
        EXPECT_EQ(told.size(), c.kept ? 2 : 0) << "no edit, nothing kept";
    }
}

// A failed save says why, in words the user can act on; the file stays.
TEST_F(StoreTest, AFailedSaveSaysWhyAndWhatToDo)
{
    // Gives the error text, or a null string if the add went through, which matches none of the
    // expected messages.
    const auto failure = [](JSONPhraseStore& s) {
        try {
            s.add(makePhrase(QStringLiteral("b")));
        } catch (const StoreError& e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    };
    store.load();
    store.add(makePhrase(QStringLiteral("a")));
    const QByteArray before = readAll(file);
    {
        // The block limits the life of readOnly to this one attempt.
        const test::ReadOnlyFolder readOnly(folder);
        EXPECT_EQ(failure(store),
            QStringLiteral(
                "Could not write %1: permission denied. Make the folder %2 writable for you, then try again.")
                .arg(file, folder));
    }
    EXPECT_EQ(readAll(file), before);

    test::SmallDisk disk(tmp.filePath(QStringLiteral("small")));
    // Skipping ends the test here, so without the small file system the checks below do not run,
    // while those above already have.
    if (!disk.mounted())
        GTEST_SKIP() << "no small file system of our own (needs root)";
    const QString onDisk = tmp.filePath(QStringLiteral("small/config.json"));
    JSONPhraseStore small(onDisk, [] { return fixedNow; });
    small.load();
    small.add(makePhrase(QStringLiteral("a")));
    const QByteArray smallBefore = readAll(onDisk);
    disk.fill();
    // The full disk has no room for a new copy, and the old file must still be complete
    // afterwards.
    EXPECT_EQ(failure(small),
        QStringLiteral("Could not write %1: the disk is full. Free some space, then try again.").arg(onDisk));
    EXPECT_EQ(readAll(onDisk), smallBefore);

    // A hand edit that cannot be kept aside is not written over.
    QFile::remove(tmp.filePath(QStringLiteral("small/filler")));
    // Leading spaces keep the JSON valid, so it is the bytes and not the list that mark this as an
    // edit. They also make the file large enough that no copy fits once the disk is filled again;
    // the filler had to go first to make room for the edit itself.
    writeFile(onDisk, QByteArray(20'000, ' ') + smallBefore);
    disk.fill();
    EXPECT_TRUE(failure(small).contains(QStringLiteral("was changed by another program and could not be kept aside")));
    EXPECT_EQ(readAll(onDisk), QByteArray(20'000, ' ') + smallBefore);
}

TEST_F(StoreTest, WhatIsNotAFileIsLeftAsItIsAndSavesAreRefused)
{
    // The special files are planted directly at the store's path, so its folder must exist before
    // the first save could create it.
    QDir().mkpath(folder);
    for (const test::SpecialFile& special : test::specialFiles()) {
        SCOPED_TRACE(special.name);
        QFile::remove(file);
        ASSERT_TRUE(special.plant(file, tmp.path()));
        // Compared again after the refused save, so neither the load nor the save may alter what
        // stands there.
        const QString before = test::standing(file);

        // Opening a FIFO that has no writer can block without end, so the load runs under a limit
        // of five seconds.
        EXPECT_TRUE(test::endsWithin(std::chrono::seconds(5), file, [&] { store.load(); })) << "the read never ended";
        const PhraseFileLoad load = store.lastLoad();
        EXPECT_EQ(load.outcome, PhraseFileLoad::Outcome::leftInPlace);
        EXPECT_TRUE(load.reason.contains(QString::fromUtf8(special.reason))) << load.reason.toStdString();
        EXPECT_TRUE(store.phrases().isEmpty());

        // Nothing is written over it, through it, or in its place.
        try {
            // Caught by hand, not with EXPECT_THROW, because the message must name both the file
            // and the reason.
            store.add(makePhrase(QStringLiteral("a")));
            ADD_FAILURE() << "saved over it";
        } catch (const StoreError& e) {
            const QString said = QString::fromUtf8(e.what());
            EXPECT_TRUE(said.contains(file) && said.contains(QString::fromUtf8(special.reason))) << e.what();
        }
        EXPECT_EQ(test::standing(file), before);
        // A save that followed a dangling link could create the missing target folder; it must
        // not.
        EXPECT_FALSE(QFileInfo::exists(tmp.filePath(QStringLiteral("drive"))));
        // QDir::System adds FIFOs, sockets and broken links to the listing, so a special file
        // moved to a backup name would be found as well.
        EXPECT_TRUE(
            QDir(folder).entryList({QStringLiteral("config.json.*")}, QDir::AllEntries | QDir::System).isEmpty());
    }
    // The drive comes back: the link is still there and leads to the list.
    writeFile(
        tmp.filePath(QStringLiteral("drive/file.json")), PhraseJson::encode({makePhrase(QStringLiteral("kept"))}));
    // The loop leaves its last special file standing, and this part relies on that being the link
    // to drive/file.json.
    store.load();
    ASSERT_EQ(store.phrases().size(), 1);
    EXPECT_EQ(store.phrases()[0].trigger, QStringLiteral("kept"));
    store.add(makePhrase(QStringLiteral("b")));
    EXPECT_TRUE(QFileInfo(file).isSymLink());
    // Both phrases are in the link's target: the one that came back with the drive and the one
    // added through the link.
    EXPECT_EQ(PhraseJson::decode(readAll(tmp.filePath(QStringLiteral("drive/file.json")))).size(), 2);
}

TEST_F(StoreTest, AFileFarLargerThanAnyPhraseListIsSetAsideUnread)
{
    // The content starts like a phrase list, and the resize then extends it to 1,610,612,736 bytes
    // without writing data.
    writeFile(file, "[");
    ASSERT_TRUE(QFile::resize(file, qint64(1536) << 20)); // sparse: 1.5 GB claimed
    store.load();
    const PhraseFileLoad load = store.lastLoad();
    EXPECT_EQ(load.outcome, PhraseFileLoad::Outcome::setAside);
    EXPECT_TRUE(load.reason.contains(QStringLiteral("far larger"))) << load.reason.toStdString();
    // The backup has the full claimed size, so the file was moved as it is and not cut short.
    EXPECT_EQ(QFileInfo(backup()).size(), qint64(1536) << 20);
    store.add(makePhrase(QStringLiteral("a")));
    EXPECT_EQ(store.phrases().size(), 1);
}

} // namespace
