/*
 * Drives a real CompletionSection with clicks, keys, its voice menu and its file dialog, then
 * reads back its fields, the number of fieldsChanged signals and what the fake player was asked to
 * play. The fixture gives each test its own temporary directory, with "sounds" as the section's
 * import target and "chosen" as the place files come from. Animations run on a manual clock, so a
 * test calls layOut() after a change of content and before it measures or samples pixels.
 */
#include "app/SoundPlaying.h"
#include "design/AnimationClock.h"
#include "design/PMButton.h"
#include "design/PMInlineToggle.h"
#include "design/PMText.h"
#include "design/PMTextField.h"
#include "design/RenderSupport.h"
#include "design/Theme.h"
#include "editor/CompletionSection.h"
#include "platform/HostWords.h"

#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;

namespace pm {
namespace {

// Keeps each request as one string, in call order, so a test can compare the whole history. A
// spoken signal without a voice ends in "@-". An event sound and a system completion both read
// "sound <name>", so these strings don't tell the two calls apart.
struct FakePlayer final : SoundPlaying {
    std::vector<std::string> played;
    void playEventSound(const QString& name) override { played.push_back("sound " + name.toStdString()); }
    void playCompletion(const PhraseCompletion& completion) override
    {
        if (const auto* custom = completion.as<completions::CustomSound>())
            played.push_back("file " + custom->filename.toStdString());
        else if (const auto* spoken = completion.as<completions::Spoken>())
            played.push_back("say " + spoken->text.toStdString() + " @" + spoken->voiceID.value_or("-").toStdString());
        else if (const auto* system = completion.as<completions::SystemSound>())
            played.push_back("sound " + system->name.toStdString());
    }
};

// The British voice comes before the American one and a French one is mixed in, so the menu has to
// sort by name and leave out other languages to give the list the tests expect.
struct FakeVoices final : SpeechSynthesis {
    std::vector<SpeechVoice> voices() const override
    {
        return {{"gmw/en-GB", "English (Great Britain)", "en-gb", SpeechVoice::Quality::standard},
            {"gmw/en-US", "English (America)", "en-us", SpeechVoice::Quality::standard},
            {"roa/fr", "French", "fr", SpeechVoice::Quality::standard}};
    }
    void speak(const QString&, const QString&) override {}
    void stop() override {}
};

// A failed ASSERT returns from this helper only; the calling test carries on. The four bytes are
// enough for a file that is copied and never decoded.
void writeFile(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("RIFF");
}

class Section : public ::testing::Test {
protected:
    // The folders come first because make() hands the sounds path to the section.
    Section()
    {
        QDir(dir.path()).mkpath(QStringLiteral("sounds"));
        QDir(dir.path()).mkpath(QStringLiteral("chosen"));
        make();
    }
    // Also serves to build a second section after a test has destroyed the first. The spy is
    // replaced along with it and starts counting at zero.
    void make()
    {
        section = std::make_unique<CompletionSection>(CompletionServices{&player, &voices, sounds()});
        // The widget counts as shown, so isVisible() is meaningful for its children, but no window
        // appears on the screen.
        section->setAttribute(Qt::WA_DontShowOnScreen);
        section->show();
        spy = std::make_unique<QSignalSpy>(section.get(), &CompletionSection::fieldsChanged);
        layOut();
    }
    // Lets the switch's knob come to rest, then sizes the section to its content.
    void layOut()
    {
        clock.advance(std::chrono::seconds(2));
        section->adjustSize();
        // heightForWidth() is -1 for a widget without a height that depends on its width; the size
        // hint stands in then.
        section->resize(
            560, section->heightForWidth(560) > 0 ? section->heightForWidth(560) : section->sizeHint().height());
    }
    // Without a name this is the folder itself, as the services take it; with one, the path of a
    // file in it.
    QString sounds(const QString& name = {}) const
    {
        return dir.filePath(QStringLiteral("sounds")) + (name.isEmpty() ? QString() : QLatin1Char('/') + name);
    }
    void clickOn(QAbstractButton* button) { test::click(*button, button->rect().center()); }
    // Picks by the visible label through the real menu. trigger() runs the action without a mouse
    // event and so leaves the popup open, hence the close() before returning. A label that isn't
    // in the menu fails the test.
    void pickVoice(const QString& label)
    {
        clickOn(section->voiceButton());
        QMenu* menu = section->voiceMenu();
        ASSERT_NE(menu, nullptr);
        for (QAction* a : menu->actions())
            if (a->text() == label) {
                a->trigger();
                menu->close();
                return;
            }
        FAIL() << "no voice " << label.toStdString();
    }

    // Members are destroyed in reverse order: the spy first, then the section, and only then the
    // player and voices it points to, the directory and the clock.
    ManualAnimationClock clock;
    ScopedAnimationClock scopedClock{clock};
    QTemporaryDir dir;
    FakePlayer player;
    FakeVoices voices;
    std::unique_ptr<CompletionSection> section;
    std::unique_ptr<QSignalSpy> spy;
};

TEST_F(Section, ANewPhraseStartsOffAndTurningItOnOffersGlass)
{
    EXPECT_FALSE(section->toggle()->isChecked());
    EXPECT_EQ(section->subtitle()->text(), QStringLiteral("Off by default. Turn on to confirm with audio."));
    EXPECT_FALSE(section->expanded()->isVisible());
    const QImage collapsed = test::render(*section, QStringLiteral("editor-completion-off"), PMTheme::windowBackground);
    EXPECT_LT(section->height(), 110) << "only the caption and the toggle row";

    clickOn(section->toggle());
    ASSERT_EQ(spy->count(), 1);
    EXPECT_TRUE(section->fields().completionEnabled);
    EXPECT_EQ(section->subtitle()->text(), QStringLiteral("Fires after every step succeeds."));
    EXPECT_TRUE(section->expanded()->isVisible());
    EXPECT_TRUE(section->modeChip(CompletionMode::systemSound)->isCurrent());
    // Fatal on a mismatch, because the tiles are indexed directly below.
    ASSERT_EQ(section->soundTiles().size(), 14u);
    EXPECT_TRUE(section->soundTiles()[0]->isCurrent());
    // Shown by this desktop's names, stored by the phrase file's.
    EXPECT_EQ(section->soundTiles()[0]->text(), QStringLiteral("Chime"));
    // Tile i stands for stored name i. The first reads "Chime" yet stores "Glass", and no title
    // may equal any of the stored names.
    const auto stored = completionSystemSounds();
    for (std::size_t i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(section->soundTiles()[i]->text(), systemSoundTitle(stored[i]));
        EXPECT_EQ(std::count(stored.begin(), stored.end(), section->soundTiles()[i]->text()), 0)
            << "the other host's name " << section->soundTiles()[i]->text().toStdString();
    }
    EXPECT_EQ(buildCompletion(section->fields()), PhraseCompletion::systemSound(QStringLiteral("Glass")));
    // Turning the switch on made the section taller, so it's sized again before positions and
    // pixels are read.
    layOut();
    const QImage image = test::render(*section, QStringLiteral("editor-completion-system"), PMTheme::windowBackground);

    // Three tiles a row, 8 apart; the selected one in the accent tint over the card.
    const auto& tiles = section->soundTiles();
    // The image is of the whole section, so tile positions are mapped from their parent into its
    // coordinates.
    const QRect glass(tiles[0]->mapTo(section.get(), QPoint()), tiles[0]->size());
    const QRect pop(tiles[1]->mapTo(section.get(), QPoint()), tiles[1]->size());
    // QRect::right() is the last pixel inside, left + width - 1. A tile at 0 that is 100 wide ends
    // at 99; with the next at 108, the gap is 108 - 99 - 1 = 8. bottom() works the same way.
    EXPECT_EQ(pop.left() - glass.right() - 1, 8);
    // Tile 3 is the first of the second row; both tiles share a parent, so no mapping is needed.
    EXPECT_EQ(tiles[3]->y() - tiles[0]->geometry().bottom() - 1, 8);
    EXPECT_COLOR_NEAR(image.pixelColor(glass.center().x(), glass.bottom() - 3),
        test::composite(PMTheme::accentSoft, PMTheme::card), 3);
    EXPECT_COLOR_NEAR(image.pixelColor(pop.center().x(), pop.bottom() - 3), PMTheme::field, 3);
    // The current chip on the accent gradient: pink at its leading side.
    CompletionChoice* chip = section->modeChip(CompletionMode::systemSound);
    const QPoint chipAt = chip->mapTo(section.get(), QPoint(3, chip->height() / 2));
    EXPECT_GT(image.pixelColor(chipAt).red(), 180);
    EXPECT_GT(test::colorDistance(image.pixelColor(chipAt), PMTheme::card), 100);
}

TEST_F(Section, EveryTilePlaysAndTheSameTileAgainReplays)
{
    clickOn(section->toggle());
    layOut();
    clickOn(section->soundTiles()[2]);
    EXPECT_EQ(section->fields().completionSystemName, QStringLiteral("Hero"));
    EXPECT_TRUE(section->soundTiles()[2]->isCurrent());
    EXPECT_FALSE(section->soundTiles()[0]->isCurrent());
    // The choice stays the same, but the sound plays again: playing follows the click, not a
    // change of value.
    clickOn(section->soundTiles()[2]);
    EXPECT_EQ(section->fields().completionSystemName, QStringLiteral("Hero"));
    EXPECT_THAT(player.played, ElementsAre("sound Hero", "sound Hero"));
}

TEST_F(Section, EditingASpokenSignalShowsItsTextAndVoice)
{
    // The voice is stored by its identifier, "gmw/en-GB"; the button shows the name the voice list
    // gives for it.
    const CompletionFields stored
        = CompletionFields::from(PhraseCompletion::spoken(QStringLiteral("Done"), QStringLiteral("gmw/en-GB")));
    section->setFields(stored);
    layOut();
    EXPECT_EQ(spy->count(), 0) << "showing never writes";
    EXPECT_TRUE(section->toggle()->isChecked());
    EXPECT_TRUE(section->modeChip(CompletionMode::spoken)->isCurrent());
    EXPECT_EQ(section->spokenField()->text(), QStringLiteral("Done"));
    EXPECT_EQ(section->voiceButton()->text(), QStringLiteral("English (Great Britain)"));
    test::render(*section, QStringLiteral("editor-completion-spoken"), PMTheme::windowBackground);

    // The menu: the default, a divider, then the English voices by name.
    clickOn(section->voiceButton());
    // Read while the menu is open, with "--" for a divider so that its place is compared too.
    QStringList items;
    for (QAction* a : section->voiceMenu()->actions())
        items << (a->isSeparator() ? QStringLiteral("--") : a->text());
    section->voiceMenu()->close();
    EXPECT_EQ(items, QStringList({"System default", "--", "English (America)", "English (Great Britain)"}));

    pickVoice(QStringLiteral("System default"));
    // The default is stored as no voice at all, not as an entry with a name.
    EXPECT_EQ(section->fields().completionVoiceID, std::nullopt);
    EXPECT_EQ(section->voiceButton()->text(), QStringLiteral("System default"));
    // Named by what it picks, then the voice.
    EXPECT_EQ(section->voiceButton()->accessibleName(), QStringLiteral("Voice: System default"));
    EXPECT_EQ(section->spokenField()->lineEdit()->accessibleName(), QStringLiteral("What to say"));
    pickVoice(QStringLiteral("English (America)"));
    EXPECT_EQ(section->fields().completionVoiceID, QStringLiteral("gmw/en-US"));

    clickOn(section->modeChip(CompletionMode::systemSound));
    EXPECT_TRUE(section->soundTiles()[0]->isCurrent()) << "the grid shows Glass";
    clickOn(section->modeChip(CompletionMode::spoken));
    EXPECT_EQ(section->spokenField()->text(), QStringLiteral("Done"));
    // Two voice picks and two mode clicks make four. setFields() and opening the menu to read it
    // add none.
    EXPECT_EQ(spy->count(), 4);
}

TEST_F(Section, AVoiceNoLongerInstalledStaysUntilTheUserPicks)
{
    // No voice in the list has this identifier. The button falls back to the default's label,
    // while the field keeps what was stored.
    section->setFields(
        CompletionFields::from(PhraseCompletion::spoken(QStringLiteral("Done"), QStringLiteral("mb/en1"))));
    EXPECT_EQ(section->voiceButton()->text(), QStringLiteral("System default"));
    // Editing the text must not write the displayed default over the voice.
    QTest::keyClicks(section->spokenField()->lineEdit(), QStringLiteral("!"));
    EXPECT_EQ(section->fields().completionSpokenText, QStringLiteral("Done!"));
    EXPECT_EQ(section->fields().completionVoiceID, QStringLiteral("mb/en1"));
    clickOn(section->spokenPreviewButton());
    // The preview passes on the stored identifier too, not the default that the button shows.
    EXPECT_THAT(player.played, ElementsAre("say Done! @mb/en1"));
}

TEST_F(Section, ABlankSpokenTextPreviewsTheTrigger)
{
    // The leading blank shows that the trigger is spoken as it stands: "say " plus " lights off"
    // gives two blanks in the record. The phrase's own text is trimmed instead, so "  All done \n"
    // is played as "All done".
    section->setTrigger(QStringLiteral(" lights off"));
    CompletionFields fields;
    fields.completionEnabled = true;
    fields.completionMode = CompletionMode::spoken;
    fields.completionSpokenText = QStringLiteral(" \n\t ");
    section->setFields(fields);
    layOut();
    clickOn(section->spokenPreviewButton());
    // The lambda changes the outer fields by reference and returns a copy, so the mode and the
    // switch stay as set above.
    section->setFields([&] {
        fields.completionSpokenText = QStringLiteral("  All done \n");
        return fields;
    }());
    clickOn(section->spokenPreviewButton());
    EXPECT_THAT(player.played, ElementsAre("say  lights off @-", "say All done @-"));
}

TEST_F(Section, ImportingAFileTakesTheFirstFreeName)
{
    // With "done.wav" and "done (1).wav" taken, the import of another "done.wav" has to land on
    // "done (2).wav".
    writeFile(sounds(QStringLiteral("done.wav")));
    writeFile(sounds(QStringLiteral("done (1).wav")));
    const QString chosen = dir.filePath(QStringLiteral("chosen/done.wav"));
    writeFile(chosen);
    section->setFields([] {
        CompletionFields f;
        f.completionEnabled = true;
        f.completionMode = CompletionMode::customSound;
        return f;
    }());
    layOut();
    EXPECT_EQ(section->customName()->text(), QStringLiteral("No file chosen"));
    EXPECT_EQ(section->customName()->color(), PMTheme::textTertiary);
    EXPECT_FALSE(section->customPreviewButton()->isVisible());
    test::render(*section, QStringLiteral("editor-completion-custom-none"), PMTheme::windowBackground);

    // Cancelled: nothing changes.
    clickOn(section->chooseFileButton());
    ASSERT_NE(section->fileDialog(), nullptr);
    section->fileDialog()->reject();
    // A deleteLater() takes effect in an event loop, and none is running here, so the pending
    // deletions are delivered by hand. Only after that does fileDialog() read null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(section->fileDialog(), nullptr);
    EXPECT_EQ(spy->count(), 0);

    clickOn(section->chooseFileButton());
    // The cancelled dialog is gone, so this is a new one.
    QFileDialog* dialog = section->fileDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Choose sound file"));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    dialog->selectFile(chosen);
    // QFileDialog declares accept() protected; invoking it by name goes through the meta-object
    // instead.
    QMetaObject::invokeMethod(dialog, "accept"); // as its Choose button does
    // The cancelled dialog and this import together give a single signal.
    ASSERT_EQ(spy->count(), 1);
    EXPECT_EQ(section->fields().completionCustomFilename, QStringLiteral("done (2).wav"));
    EXPECT_TRUE(QFileInfo::exists(sounds(QStringLiteral("done (2).wav"))));
    EXPECT_EQ(section->customName()->text(), QStringLiteral("done (2).wav"));
    EXPECT_EQ(section->customName()->color(), PMTheme::textPrimary);
    EXPECT_TRUE(section->customPreviewButton()->isVisible());
    layOut();
    test::render(*section, QStringLiteral("editor-completion-custom"), PMTheme::windowBackground);
    clickOn(section->customPreviewButton());
    EXPECT_THAT(player.played, ElementsAre("file done (2).wav"));

    // Modes and the switch keep every choice.
    clickOn(section->modeChip(CompletionMode::systemSound));
    // Off and on again, while another mode is current; the imported name has to outlast both the
    // mode change and the switch.
    clickOn(section->toggle());
    clickOn(section->toggle());
    clickOn(section->modeChip(CompletionMode::customSound));
    EXPECT_EQ(section->fields().completionCustomFilename, QStringLiteral("done (2).wav"));
    EXPECT_EQ(buildCompletion(section->fields()), PhraseCompletion::customSound(QStringLiteral("done (2).wav")));
}

TEST_F(Section, AFailedImportKeepsTheOldChoice)
{
    // No such file is created: the section takes the stored name without needing the sound on
    // disk.
    section->setFields(CompletionFields::from(PhraseCompletion::customSound(QStringLiteral("old.wav"))));
    clickOn(section->chooseFileButton());
    // The dialog hands over a file that is gone by the time it is copied.
    emit section->fileDialog()->fileSelected(dir.filePath(QStringLiteral("chosen/vanished.wav")));
    // The copy fails because nothing was ever written at that path. Neither the field nor the
    // signal count may move, or the phrase would lose a choice it already had.
    EXPECT_EQ(spy->count(), 0);
    EXPECT_EQ(section->fields().completionCustomFilename, QStringLiteral("old.wav"));
}

TEST_F(Section, AnOpenDialogOrMenuGoesWithTheSection)
{
    section->setFields(CompletionFields::from(PhraseCompletion::customSound(QStringLiteral("old.wav"))));
    clickOn(section->chooseFileButton());
    // QPointer turns null when its object is destroyed. No events are processed between the reset
    // and the check, so the dialog has to go together with the section and not through a deletion
    // left for later.
    QPointer<QFileDialog> dialog = section->fileDialog();
    ASSERT_TRUE(dialog);
    section.reset();
    EXPECT_FALSE(dialog);

    // The first section is destroyed, so the menu needs a fresh one.
    make();
    section->setFields(CompletionFields::from(PhraseCompletion::spoken(QStringLiteral("x"))));
    clickOn(section->voiceButton());
    // The menu is still open when its section goes, and is held to the same rule as the dialog.
    QPointer<QMenu> menu = section->voiceMenu();
    ASSERT_TRUE(menu);
    section.reset();
    EXPECT_FALSE(menu);
}

} // namespace
} // namespace pm
