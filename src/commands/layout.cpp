/*
 * Splits a record line into field texts, by fixed columns or by the blanks between words, and sets
 * such texts out again in fixed columns. Both readers fill a RecordTexts in RECORD_FIELDS order,
 * which laid_out turns into one line. The texts are views into the line they came from, so that
 * line must outlive them.
 */
#include "commands/layout.hpp"

#include "console/console.hpp"

namespace plix {

namespace {

constexpr std::size_t COL_INDEX = 8;  // RECORD_FIELDS[COL_INDEX] is col
static_assert(RECORD_FIELDS[COL_INDEX].kind == FieldKind::character);

std::string_view columns(std::string_view line, const Field& f) {
    // substr throws when it starts past the end, so a field beyond a short line is empty instead;
    // one cut off by the line's end keeps what is there.
    if (static_cast<std::size_t>(f.offset) >= line.size()) return {};
    return line.substr(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.width));
}

// A word that is a number as its field's decoder reads it, whole.
bool is_number_word(std::string_view word, const Field& f) {
    NumberSpan span = number_span(word, f.kind == FieldKind::real);
    // The span covers at most MOST_FIELD_WIDTH characters, so a longer word fails too, as 12x does
    // at its x.
    return span.digits && span.begin == 0 && span.end == word.size();
}

// A word that begins as a number does: a line whose first field does is
// meant as a record.
bool starts_like_number(std::string_view word) {
    char c = word[0];
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

}  // namespace

RecordTexts fixed_texts(std::string_view line) {
    RecordTexts texts;
    for (std::size_t i = 0; i < FIELD_COUNT; ++i) {
        const Field& f = RECORD_FIELDS[i];
        // The code and col are read as they stand, blanks included.
        texts.fields[i] = is_number(f) ? without_blanks(columns(line, f)) : columns(line, f);
    }
    return texts;
}

bool takes_text(std::string_view code) { return !code.empty() && code[0] == 'T'; }

bool loose_texts(std::string_view line, RecordTexts& texts, std::string& problem) {
    texts = RecordTexts{};
    problem.clear();
    std::size_t at = 0;
    texts.fields[0] = next_word(line, at);
    bool any_number = false;
    std::size_t next = 1;  // the field the next word goes to
    for (;;) {
        std::size_t word_at = at;
        std::string_view word = next_word(line, at);
        if (word.empty()) break;
        if (next == FIELD_COUNT) {
            if (takes_text(texts.fields[0])) {
                texts.text = without_blanks(line.substr(word_at));
                break;
            }
            problem = quoted(word) + " stands after r4, the last field";
            return false;
        }
        if (next == COL_INDEX) {
            // After r3, W goes to col, but a lone digit such as 5 is r4's and leaves col blank.
            bool is_col = word.size() == 1 && !is_number_word(word, FIELD_R4);
            if (is_col) {
                texts.fields[next++] = word;
                continue;
            }
            ++next;  // col stays blank; the word is r4's
        }
        const Field& f = RECORD_FIELDS[next];
        // Once a number is placed, or the word begins as one, a misfit is told in `problem`;
        // before that the line fails silently, as a comment.
        bool attempt = any_number || starts_like_number(word);
        if (word.size() > static_cast<std::size_t>(f.width) && attempt) {
            problem = f.name + std::string(" ") + quoted(word) + " is wider than its " +
                      std::to_string(f.width) + " columns";
            return false;
        }
        if (!is_number_word(word, f)) {
            if (attempt)
                problem = quoted(word) + " stands where " + f.name + " is, and is not " +
                          (f.kind == FieldKind::real ? "a number" : "an integer");
            return false;
        }
        texts.fields[next++] = word;
        any_number = true;
    }
    // Checked last, so that prose with a long first word has already returned silently at its
    // second.
    if (texts.fields[0].size() > static_cast<std::size_t>(FIELD_CODE.width)) {
        problem = "the code " + quoted(texts.fields[0]) + " is wider than its 4 columns";
        return false;
    }
    return any_number;
}

std::string laid_out(const RecordTexts& texts) {
    std::string line(FIELDS_END, ' ');
    for (std::size_t i = 0; i < FIELD_COUNT; ++i) {
        const Field& f = RECORD_FIELDS[i];
        std::string_view text = texts.fields[i];
        std::size_t at = static_cast<std::size_t>(f.offset);
        // For i2, offset 9 and width 3, the text 12 starts at 9 + 3 - 2 = 10. A wider text would
        // start left of its field.
        if (is_number(f)) at += static_cast<std::size_t>(f.width) - text.size();
        line.replace(at, text.size(), text);
    }
    return line;
}

}  // namespace plix
