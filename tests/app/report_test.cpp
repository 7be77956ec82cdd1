// A name in the report and in the odds tool's JSON: every byte of it kept,
// and nothing that ends the string or is not plain ASCII left raw.
#include <gtest/gtest.h>

#include <string>

#include "app/report.h"

namespace {

TEST(JsonText, EscapesQuotesBackslashesControlsAndThePcsOwnCharacters) {
    struct text_case {
        std::string text, json;
    };
    for (const text_case& c : {
             text_case{"Ambrose", "\"Ambrose\""},
             text_case{"", "\"\""},
             text_case{"say \"no\"", "\"say \\\"no\\\"\""},
             text_case{"a\\b", "\"a\\\\b\""},
             text_case{"A\aB\tC\x1F", "\"A\\u0007B\\u0009C\\u001F\""},
             text_case{"DEL\x7F", "\"DEL\\u007F\""},
             text_case{"\x82t\xE9", "\"\\u0082t\\u00E9\""},
             text_case{" ~", "\" ~\""},
         })
        EXPECT_EQ(app::json_text(c.text), c.json) << c.text;
}

}  // namespace
