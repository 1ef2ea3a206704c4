/*
 * Posts stored shortcuts and named desktop chords through one key injector, resolving and checking
 * each key before handing the codes to pressKeySequence(). m_mutex serialises use of the injector,
 * while m_stateMutex guards only a copy of its answers, so questions can be answered during a long
 * post. Where both are held, m_mutex is taken first. Each post and each askAgain() refreshes the
 * copy before releasing m_mutex.
 */
#include "actions/RealCGEventPoster.h"

#include "actions/ActionErrorText.h"
#include "actions/KeyMap.h"
#include "actions/KeySequence.h"
#include "platform/Keyboard.h"

#include <vector>

namespace pm {
namespace {

// Chord modifier names and the keysyms that press them.
QString keysymOfChordPart(const QString& part)
{
    // The names match exactly, case included: "ctrl" falls through and is looked up as a keysym
    // name of its own.
    if (part == QLatin1String("Ctrl"))
        return QStringLiteral("Control_L");
    if (part == QLatin1String("Alt"))
        return QStringLiteral("Alt_L");
    if (part == QLatin1String("Shift"))
        return QStringLiteral("Shift_L");
    if (part == QLatin1String("Super"))
        return QStringLiteral("Super_L");
    // A letter names its key, whatever its case: "Super+L" is the L key.
    if (part.size() == 1 && part[0].isLetter())
        return part.toLower();
    return part;
}

} // namespace

// The injector must not be null, as noteState() uses it at once. No lock is needed yet, since no
// other thread can know the object.
RealCGEventPoster::RealCGEventPoster(std::unique_ptr<KeyInjector> injector) : m_injector(std::move(injector))
{
    noteState();
}

RealCGEventPoster::~RealCGEventPoster() = default;

void RealCGEventPoster::noteState()
{
    // The injector is asked before m_stateMutex is taken, so a slow answer does not hold up
    // readers of the old copy.
    State now{m_injector->canPostEvents(), m_injector->way(), m_injector->unavailableReason(),
        m_injector->unavailableBrief()};
    std::lock_guard lock(m_stateMutex);
    m_state = std::move(now);
}

RealCGEventPoster::State RealCGEventPoster::state()
{
    // Trying instead of waiting is what keeps the questions from blocking behind a post. The lock
    // ends with this statement. The Locked methods must not come here: their thread already owns
    // m_mutex, and trying it again is undefined behaviour.
    if (std::unique_lock lock(m_mutex, std::try_to_lock); lock.owns_lock())
        noteState();
    std::lock_guard lock(m_stateMutex);
    return m_state;
}

bool RealCGEventPoster::isTrusted() { return state().trusted; }

QString RealCGEventPoster::way() { return state().way; }

QString RealCGEventPoster::unavailableReason() { return state().reason; }

QString RealCGEventPoster::deniedReason()
{
    const State s = state();
    return s.trusted ? QString() : s.brief;
}

bool RealCGEventPoster::askAgain()
{
    std::lock_guard lock(m_mutex);
    const bool ok = m_injector->askAgain();
    noteState();
    return ok;
}

ActionResult RealCGEventPoster::post(std::uint16_t keyCode, ModifierSet modifiers)
{
    std::lock_guard lock(m_mutex);
    ActionResult result = postLocked(keyCode, modifiers);
    noteState();
    return result;
}

ActionResult RealCGEventPoster::postLocked(std::uint16_t keyCode, ModifierSet modifiers)
{
    // Everything is resolved before the first press.
    std::vector<int> modifierCodes;
    // Command, shift and function together give left Shift, then left Meta, in the table's order
    // whatever order the set was built in.
    for (const keymap::ModifierKey& m : keymap::modifierKeys()) {
        // Function has no key here: the bit stays in the stored shortcut and
        // the rest of the chord is posted without it.
        if (!modifiers.contains(m.member) || m.evdevCode < 0)
            continue;
        modifierCodes.push_back(m.evdevCode);
    }
    const auto key = keymap::evdevForMacKey(keyCode);
    if (!key)
        return failureText(QStringLiteral("Key code %1 has no key on this desktop").arg(keyCode));
    if (!m_injector->canPostEvents())
        return failureText(m_injector->unavailableReason());
    // pressKeySequence() expects checked codes; a refusal here comes while no key is down, so
    // there is nothing to release.
    for (int code : modifierCodes)
        if (Status s = m_injector->checkCode(code); !s)
            return failureText(s.error());
    if (Status s = m_injector->checkCode(*key); !s)
        return failureText(QStringLiteral("Key code %1: %2").arg(keyCode).arg(s.error()));
    return pressKeySequence(*m_injector, modifierCodes, *key);
}

ActionResult RealCGEventPoster::postChord(const QString& chord)
{
    std::lock_guard lock(m_mutex);
    ActionResult result = postChordLocked(chord);
    noteState();
    return result;
}

ActionResult RealCGEventPoster::postChordLocked(const QString& chord)
{
    const QStringList parts = chord.split(u'+');
    // Catches an empty chord as well as "Ctrl+" and "Ctrl++", so the plus key cannot be written as
    // a character.
    if (parts.contains(QString()))
        return failureText(QStringLiteral("Not a key chord: \"%1\"").arg(chord));
    if (!m_injector->canPostEvents())
        return failureText(m_injector->unavailableReason());
    std::vector<int> codes;
    for (const QString& part : parts) {
        auto code = m_injector->codeForKeysym(keysymOfChordPart(part));
        if (!code)
            return failureText(code.error());
        if (Status s = m_injector->checkCode(*code); !s)
            return failureText(s.error());
        codes.push_back(*code);
    }
    // The last part is the key and those before it are held: "Ctrl+Alt+Delete" holds two and
    // presses Delete. split() gives at least one part, so codes is not empty, and a lone "Super"
    // is pressed as the key itself.
    const int key = codes.back();
    codes.pop_back();
    return pressKeySequence(*m_injector, codes, key);
}

} // namespace pm
