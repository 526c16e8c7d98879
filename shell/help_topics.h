#pragma once

#include <QUrl>
#include <optional>

namespace pavek {

// Where the help pages live in the resources, and which page answers a context number.
namespace help_topics {

// The menu commands of "Gest. Fichier" that have a topic.
constexpr int kFirstTopic = 301;
constexpr int kLastTopic = 306;

QUrl contentsPage();
// The page of a context number; none for a number without a topic.
std::optional<QUrl> topicPage(int context);
// Every page of the help, the contents first (for checks of the links).
QList<QUrl> allPages();

}  // namespace help_topics

}  // namespace pavek
