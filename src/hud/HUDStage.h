#pragma once

#include <QString>

namespace pm {

// What the notch display shows. The six cases with a text are active (the
// pill is open); idle and closing are not.
enum class HUDStageKind { listening, success, failure, heard, state, matching, idle, closing };

class HUDStage {
public:
    HUDStage() = default;

    static HUDStage listening(QString text) { return {HUDStageKind::listening, std::move(text)}; }
    static HUDStage success(QString text) { return {HUDStageKind::success, std::move(text)}; }
    static HUDStage failure(QString message) { return {HUDStageKind::failure, std::move(message)}; }
    static HUDStage heard(QString text) { return {HUDStageKind::heard, std::move(text)}; }
    static HUDStage state(QString message) { return {HUDStageKind::state, std::move(message)}; }
    static HUDStage matching(QString text) { return {HUDStageKind::matching, std::move(text)}; }
    static HUDStage idle() { return {HUDStageKind::idle, {}}; }
    static HUDStage closing() { return {HUDStageKind::closing, {}}; }

    HUDStageKind kind() const { return m_kind; }
    const QString& text() const { return m_text; }

    bool isActive() const { return m_kind != HUDStageKind::idle && m_kind != HUDStageKind::closing; }
    // The stages of a fired phrase: notices never cover them.
    bool isResult() const
    {
        return m_kind == HUDStageKind::listening || m_kind == HUDStageKind::success || m_kind == HUDStageKind::failure;
    }
    // Compact stages use the smaller font.
    bool isCompact() const { return m_kind == HUDStageKind::heard || m_kind == HUDStageKind::state; }

    // "listening:copy", "idle": changes whenever the stage or its text does.
    QString key() const;

    friend bool operator==(const HUDStage&, const HUDStage&) = default;

private:
    HUDStage(HUDStageKind kind, QString text) : m_kind(kind), m_text(std::move(text)) {}

    HUDStageKind m_kind = HUDStageKind::idle;
    QString m_text;
};

QString hudStageName(HUDStageKind kind);

} // namespace pm
