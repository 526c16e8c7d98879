/*
 * Builds the help and usage texts from the command table, so that a command's options are
 * described in one place. usageWords turns a command into unbreakable words, usage wraps them, and
 * full adds the flowed paragraphs and option texts, with options marked toldOnce gathered after
 * the commands. general and usageError print shorter forms on standard error and return the status
 * for main to exit with. Texts pass through tx before they are measured, so wrapping follows the
 * translated wording.
 */
#include "cli/help_text.h"

#include <cstdio>
#include <set>
#include <vector>

#include "cli/text_flow.h"
#include "platform/ui_text.h"

namespace pavek::cli {

namespace {

// The help fits a terminal of 80 columns, in every language.
constexpr std::size_t kWidth = 80;
// Its length also serves as the column where paragraph text starts and continues.
constexpr std::string_view kParagraphIndent = "      ";
// Where an option's text starts in --help.
constexpr std::size_t kOptionTextColumn = 20;

// Added to the help as written, without TextFlow, so its own line breaks must keep it within the
// width.
constexpr std::string_view kVersionPart =
    "  pavek-cli --version\n"
    "      Affiche la version.\n"
    "\n"
    "  Avec backup, restore et test : une ligne d'avancement (disk, fichier,\n"
    "  pourcentage, vitesse, temps restant) se met à jour sur la sortie d'erreur\n"
    "  quand c'est un terminal.\n";

// Passed through TextFlow at column 0, unlike kVersionPart.
constexpr std::string_view kClosingPart =
    "\n"
    "LASTVOL est le dernier volume du backup ; les autres volumes sont cherchés dans le même\n"
    "répertoire. LASTVOL peut être une image de disquette : le volume de plus haut numéro qu'elle\n"
    "contient est le dernier, et les autres sont cherchés parmi les images du même répertoire.\n"
    "LASTVOL peut aussi être un lecteur amovible, removable:N ou device:/dev/sdX, dont le disk\n"
    "en place est le dernier. Un disk que PAVEK a monté est démonté à la fin (\"Vous pouvez\n"
    "retirer le disk.\").\n"
    "Un disk qui n'y est pas est demandé sur le terminal (\"Veuillez insérer le disk N.\", puis\n"
    "Entrée). Sans terminal, il est demandé et refusé une fois : backup s'arrête, restore et test\n"
    "nomment chaque entrée qu'il porte (\"le disk N manque\") et prennent celles des autres.\n"
    "Le code n'est jamais lu sur la ligne de commande ni affiché.\n"
    "Ctrl-C (ou SIGTERM, SIGHUP) arrête comme le bouton d'arrêt : le fichier en cours est\n"
    "abandonné, le catalogue est écrit ; un second signal arrête tout de suite.\n"
    "\n"
    "Sortie : 0 tout est fait ; 1 des entrées ont échoué (chacune nommée sur la sortie d'erreur),\n"
    "ou le backup a été arrêté ou n'a pu être terminé ; 2 erreur d'utilisation, aucun backup\n"
    "lisible ou code refusé ; 255 erreur fatale du codec.\n";

// An option as typed, its name followed by its translated value word if it takes one, such as
// "--to DIR".
std::string shown(const Option& option) {
  std::string text(option.name);
  if (!option.value.empty()) text += " " + tx(option.value);
  return text;
}

// The words of a usage line: each option group in its brackets, then the operands.
std::vector<std::string> usageWords(const Command& command) {
  std::vector<std::string> words;
  const auto& options = command.options;
  // The inner loops advance i over the options that belong to the current group, so the order of
  // the table decides the grouping: an alternative or nested option must directly follow its
  // group.
  for (std::size_t i = 0; i < options.size(); ++i) {
    const Option& option = options[i];
    if (option.shape == OptionShape::Required) {
      // One of required alternatives: (--to DIR | --to-images DIR).
      std::string word = shown(option);
      bool alternatives = false;
      // Only OrPrevious options join a required one. An InPrevious option after it is left for the
      // next round, where it gets a bracket of its own.
      while (i + 1 < options.size() && options[i + 1].shape == OptionShape::OrPrevious) {
        word += " | " + shown(options[++i]);
        alternatives = true;
      }
      // A single required option stands bare; parentheses appear only when there is a choice.
      words.push_back(alternatives ? "(" + word + ")" : word);
      continue;
    }
    std::string word = "[" + shown(option);
    // Read from the first option of the group, so the dots after the closing bracket apply to the
    // group as a whole.
    bool repeated = option.shape == OptionShape::Repeated;
    while (i + 1 < options.size() && (options[i + 1].shape == OptionShape::OrPrevious ||
                                      options[i + 1].shape == OptionShape::InPrevious)) {
      const Option& next = options[++i];
      // With --a first, an OrPrevious --b gives "[--a|--b]" and an InPrevious --b gives "[--a
      // [--b]]". The nested bracket is closed at once, so two InPrevious options stand side by
      // side rather than one inside the other.
      word += (next.shape == OptionShape::OrPrevious ? "|" : " [") + shown(next);
      if (next.shape == OptionShape::InPrevious) word += "]";
    }
    word += repeated ? "]..." : "]";
    words.push_back(std::move(word));
  }
  // The operands stay together on the last line.
  if (!command.operands.empty()) words.emplace_back(tx(command.operands));
  return words;
}

// A paragraph of the help: text flowed under indent.
std::string paragraph(std::string_view text) {
  // Without this, a command lacking help would leave a line of bare indent.
  if (text.empty()) return {};
  // The first indent is written here, and TextFlow is told the column already reached as well as
  // the indent of continuation lines.
  return std::string(kParagraphIndent) +
         TextFlow::flowed(text, kParagraphIndent.size(), kParagraphIndent.size(), kWidth);
}

// "      --tree        garde ..." with its continuation lines under the text.
std::string optionLines(const Option& option) {
  std::string head = std::string(kParagraphIndent) + shown(option);
  // "      --tree" is 12 characters and gets 8 spaces to reach column 20. A head of 20 or more
  // gets two spaces, so its text starts further right while the continuation lines still return to
  // column 20.
  head += head.size() < kOptionTextColumn ? std::string(kOptionTextColumn - head.size(), ' ')
                                          : std::string(2, ' ');
  return head + TextFlow::flowed(tx(option.help), head.size(), kOptionTextColumn, kWidth);
}

}  // namespace

// The caller writes the first indent itself; the parameter only makes the columns count it. For
// "pavek-cli list" with indent 2, the first word and all continuation lines start at column 17.
std::string HelpText::usage(const Command& command, std::size_t indent) {
  std::string out = "pavek-cli " + std::string(command.name);
  // Continuation lines start under the first word after the name.
  const std::size_t continuation = indent + out.size() + 1;
  std::size_t column = indent + out.size();
  for (const std::string& word : usageWords(command)) {
    // The 1 is the space before the word. The second test keeps the first word beside the command
    // name even if it is too long, as breaking there would gain no room.
    if (column + 1 + word.size() > kWidth && column > continuation) {
      out += "\n" + std::string(continuation, ' ') + word;
      column = continuation + word.size();
    } else {
      out += " " + word;
      column += 1 + word.size();
    }
  }
  return out;
}

std::string HelpText::full() {
  std::string out = tx("pavek-cli - PAVEK Backup/Restore sans fenêtre\n\n");
  // Pointers into the command table, used after the loop has ended, so the options must outlive
  // it.
  std::vector<const Option*> toldOnce;
  std::set<std::string_view> seen;
  for (const Command& command : commandTable()) {
    out += "  " + usage(command, 2) + "\n";
    // Set when the command has help or an option described in place. A command with neither gets
    // no blank line after it and stays next to the following one.
    bool told = !command.help.empty();
    out += paragraph(tx(command.help));
    for (const Option& option : command.options) {
      if (option.toldOnce) {
        // Several commands may share such an option; the first one met by name supplies the text,
        // in table order.
        if (seen.insert(option.name).second) toldOnce.push_back(&option);
      } else if (!option.help.empty()) {
        out += optionLines(option);
        told = true;
      }
    }
    out += paragraph(tx(command.helpAfter));
    if (told) out += "\n";
  }
  out += tx(kVersionPart);
  for (const Option* option : toldOnce) out += optionLines(*option);
  out += TextFlow::flowed(tx(kClosingPart), 0, 0, kWidth);
  return out;
}

int HelpText::general() {
  std::string out = tx("usage:\n");
  for (const Command& command : commandTable()) out += "  " + usage(command, 2) + "\n";
  std::fputs(out.c_str(), stderr);
  return kUsageStatus;
}

// An empty message leaves only the usage, and a name not in the table leaves only the message.
int HelpText::usageError(std::string_view commandName, std::string_view message) {
  if (!message.empty()) {
    std::fputs(fillIn(tx("pavek-cli %1 : %2\n"), commandName, message).c_str(), stderr);
  }
  if (const Command* command = findCommand(commandName)) {
    // The indent 7 is the length of "usage: ", which puts continuation lines under the first word.
    std::fputs(fillIn(tx("usage: %1\n"), usage(*command, 7)).c_str(), stderr);
  }
  return kUsageStatus;
}

}  // namespace pavek::cli
