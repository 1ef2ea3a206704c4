/*
 * Keeps the wording of the feedback categories in one table and hands it out as QString. The
 * accessors share one lookup that uses the enum value as row number, while the way back from raw
 * text scans the list of categories.
 */
#include "feedback/FeedbackCategory.h"

namespace pm {

namespace {

struct CategoryTexts {
    const char* raw;
    const char* title;
    const char* symbol;
    const char* section;
    const char* placeholder;
    const char* mailPrefix;
};

const CategoryTexts& texts(FeedbackCategory category)
{
    static const CategoryTexts table[] = {
        {"bug", "Bug", "ladybug.fill", "What went wrong?",
            "What did you try to do? What happened instead? Steps to reproduce, if you have them.", "[Parlomatic Bug]"},
        {"feature", "Feature request", "lightbulb.fill", "What would you like to see?",
            "Describe the feature or workflow you'd like to see in Parlomatic.", "[Parlomatic Feature]"},
        {"question", "Question", "questionmark.circle.fill", "What's the question?",
            "Ask anything — setup, behavior, edge cases.", "[Parlomatic Q]"},
        {"other", "Other", "ellipsis.circle.fill", "Your message", "Type your message here.", "[Parlomatic]"},
    };
    // The question category has the value 2 and so reads the third row. The rows must stay in the
    // enum's order, and a new category needs its row here.
    return table[static_cast<int>(category)];
}

} // namespace

QString rawValue(FeedbackCategory category) { return QString::fromUtf8(texts(category).raw); }

std::optional<FeedbackCategory> feedbackCategoryFromRaw(const QString& raw)
{
    // The comparison is exact: "bug" gives a category, "Bug" gives none.
    for (const FeedbackCategory c : allFeedbackCategories)
        if (rawValue(c) == raw)
            return c;
    return std::nullopt;
}

QString tileTitle(FeedbackCategory category) { return QString::fromUtf8(texts(category).title); }
QString tileSymbol(FeedbackCategory category) { return QString::fromUtf8(texts(category).symbol); }
QString messageSectionTitle(FeedbackCategory category) { return QString::fromUtf8(texts(category).section); }
// The question text holds a dash outside ASCII, so it has to be decoded as UTF-8.
QString messagePlaceholder(FeedbackCategory category) { return QString::fromUtf8(texts(category).placeholder); }
QString mailSubjectPrefix(FeedbackCategory category) { return QString::fromUtf8(texts(category).mailPrefix); }

} // namespace pm
