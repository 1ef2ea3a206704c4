#pragma once

#include <QString>

#include <array>
#include <optional>

namespace pm {

// What a report is about; the order is the order of the page's tiles.
enum class FeedbackCategory { bug, feature, question, other };

inline constexpr std::array<FeedbackCategory, 4> allFeedbackCategories{
    FeedbackCategory::bug, FeedbackCategory::feature, FeedbackCategory::question, FeedbackCategory::other};

// "bug", "feature", "question", "other": what the service and the mail see.
QString rawValue(FeedbackCategory category);
std::optional<FeedbackCategory> feedbackCategoryFromRaw(const QString& raw);

QString tileTitle(FeedbackCategory category);
QString tileSymbol(FeedbackCategory category);
QString messageSectionTitle(FeedbackCategory category);
QString messagePlaceholder(FeedbackCategory category);
// The mail subject's opening, "[Parlomatic Bug]" and so on.
QString mailSubjectPrefix(FeedbackCategory category);

} // namespace pm
