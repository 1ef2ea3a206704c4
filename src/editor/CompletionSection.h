#pragma once

#include "editor/CompletionFields.h"
#include "platform/SoundOutput.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <span>
#include <vector>

class QFileDialog;
class QMenu;

namespace pm {

class PMButton;
class PMInlineToggle;
class PMText;
class PMTextField;
class SoundPlaying;

// The named sounds offered as tiles, in order.
std::span<const QString> completionSystemSounds();
// The voice menu's button text: the label of the first voice with the
// chosen identifier, else "System default" (also when none is chosen).
QString currentVoiceLabel(const std::optional<QString>& voiceID, const std::vector<SpeechVoice>& voices);
// What the spoken preview says: the text trimmed of white space and line
// breaks, or, when that is empty, the trigger as it stands.
QString spokenPreviewText(const QString& spokenText, const QString& trigger);

// What the section uses of the host. Everything must outlive the section.
struct CompletionServices {
    // Plays the previews at once, whatever the sound preferences say.
    SoundPlaying* player = nullptr;
    // The voices of spoken signals; may be null (then only "System default").
    const SpeechSynthesis* synthesis = nullptr;
    // Where imported sound files go (Paths::soundsFolder()).
    QString soundsFolder;
};

// A mode chip or a sound tile: a plain button drawn in the section's look.
class CompletionChoice : public QAbstractButton {
    Q_OBJECT
public:
    enum class Look { modeChip, soundTile };
    CompletionChoice(Look look, const QString& symbol, const QString& title, QWidget* parent = nullptr);
    void setCurrent(bool current);
    bool isCurrent() const { return m_current; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
    QString m_symbol;
    bool m_current = false;
};

// The "WHEN DONE" section of the review step: the switch, the three mode
// chips and the controls of the current mode (sound tiles; an imported file;
// a spoken text with its voice), each with its preview. It edits only the
// completion fields: setFields() shows them without writing, and every change
// the user makes emits fieldsChanged() with all six. Values it cannot show (a
// voice no longer installed) stay until the user changes that control.
class CompletionSection : public QWidget {
    Q_OBJECT
public:
    explicit CompletionSection(CompletionServices services, QWidget* parent = nullptr);
    ~CompletionSection() override;

    void setFields(const CompletionFields& fields);
    const CompletionFields& fields() const { return m_fields; }
    // The phrase's trigger, which the spoken preview says when no text is given.
    void setTrigger(const QString& trigger) { m_trigger = trigger; }

    // The four actions of the section, also reached through its controls.
    void selectSystemSound(const QString& name);
    void chooseCustomSound();
    void previewCustomSound();
    void previewSpoken();

    PMInlineToggle* toggle() const { return m_toggle; }
    PMText* subtitle() const { return m_subtitle; }
    QWidget* expanded() const { return m_expanded; }
    CompletionChoice* modeChip(CompletionMode mode) const;
    const std::vector<CompletionChoice*>& soundTiles() const { return m_tiles; }
    PMText* customName() const { return m_customName; }
    PMButton* customPreviewButton() const { return m_customPreview; }
    PMButton* chooseFileButton() const { return m_chooseFile; }
    PMTextField* spokenField() const { return m_spokenField; }
    QAbstractButton* voiceButton() const { return m_voiceButton; }
    PMButton* spokenPreviewButton() const { return m_spokenPreview; }
    // The file dialog while it is open, else null.
    QFileDialog* fileDialog() const;
    // The voice menu while it is open, else null.
    QMenu* voiceMenu() const;

signals:
    void fieldsChanged(const CompletionFields& fields);

private:
    QWidget* buildSystemPage();
    QWidget* buildCustomPage();
    QWidget* buildSpokenPage();
    void refresh();
    void edit(const std::function<void(CompletionFields&)>& change);
    void importChosen(const QString& path);
    void popUpVoiceMenu();

    CompletionServices m_services;
    CompletionFields m_fields;
    QString m_trigger;
    std::vector<SpeechVoice> m_voices;

    PMInlineToggle* m_toggle = nullptr;
    PMText* m_subtitle = nullptr;
    QWidget* m_expanded = nullptr;
    std::vector<CompletionChoice*> m_chips;
    QWidget* m_pages[3] = {};
    std::vector<CompletionChoice*> m_tiles;
    PMText* m_customName = nullptr;
    PMButton* m_customPreview = nullptr;
    PMButton* m_chooseFile = nullptr;
    PMTextField* m_spokenField = nullptr;
    QAbstractButton* m_voiceButton = nullptr;
    PMButton* m_spokenPreview = nullptr;
    QPointer<QFileDialog> m_fileDialog;
    QPointer<QMenu> m_voiceMenu;
};

} // namespace pm
