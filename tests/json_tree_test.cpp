// The flat JSON tree the level file is read into: it takes and refuses exactly what the
// library's reader takes and refuses, with the same values and the same error texts, whichever
// way it reads a text (its own quick way for plain texts, the library's for the rest).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/json.h"
#include "tests/fuzz/fuzz_checks.h"

namespace spindle {
namespace {

using nlohmann::json;

TEST(JsonTree, ReadsEachTextAsTheLibrarysReader) {
  const std::string deep = std::string(3000, '[') + "1" + std::string(3000, ']');
  const std::string deepObject = [] {
    std::string t;
    for (int i = 0; i < 500; ++i) t += "{\"k\":";
    t += "\"end\"";
    return t + std::string(500, '}');
  }();
  const std::vector<std::string> texts = {
      // Plain texts: every kind of value, escapes, whitespace, the largest plain numbers.
      "[1,-2,0,-0,true,false,null,\"\",{},[]]",
      " \r\n\t{ \"a\" : [ 1 , { \"b\" : \"c\" } ] , \"d\" : { } } \n",
      "[\"a\\\"b\\\\c\\/d\\be\\ff\\ng\\rh\\ti\"]",
      "{\"k\\n\":1,\"k\":2}",
      "[999999999999999999,-999999999999999999,100000000000000000]",
      "\"only a text\"",
      "7",
      "[\"\x7f\"]",
      deep,
      deepObject,
      // Well-formed, but past what the quick way takes: the library reads them.
      "[1000000000000000000,9223372036854775807,9223372036854775808,-9223372036854775808]",
      "[18446744073709551615,18446744073709551616,-9223372036854775809]",
      "[1.5,-0.0,0.0,1e2,1E+2,2.5e-3,1e-400]",
      "[\"\\u00e9\\u0041\",\"\\ud83d\\ude00\",\"\xc3\xa9\",\"\xf0\x9f\x98\x80\"]",
      "\xEF\xBB\xBF[1]",
      "{\"Level\\u004eumber\":3}",
      // Refused, each with the library's own words and place.
      "",
      " \n ",
      "01",
      "[-]",
      "[1,]",
      "{\"a\":1,}",
      "{\"a\" 1}",
      "[1 2]",
      "[tru]",
      "[nul]",
      "[\"\x01\"]",
      "[\"\xff\"]",
      "[\"\xc0\xaf\"]",
      "[\"\\ud800\"]",
      "[\"\\q\"]",
      "[\"\\u12\"]",
      "\"unended",
      "[1] x",
      "{\"a\":1}{",
      "[1e400]",
      "[1]\n\n  ,",
      "\xEF\xBB[1]",
      std::string(3000, '['),
      std::string("[1,\0]", 5),
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.size() > 80 ? text.substr(0, 80) + "..." : text);
    EXPECT_EQ(fuzz::CheckJsonTree(text), "");
  }
}

TEST(JsonTree, TheCheckFindsATreeThatDiffersFromTheReader) {
  // The comparison itself tells kinds and values apart, so the test above can fail.
  EXPECT_FALSE(fuzz::SameDocument(json::parse("[1]"), json::parse("[-1]")));
  EXPECT_FALSE(fuzz::SameDocument(json(1u), json(1)));  // unsigned and signed
  EXPECT_FALSE(fuzz::SameDocument(json(0.0), json(-0.0)));
  EXPECT_FALSE(fuzz::SameDocument(json::parse("{\"a\":1}"), json::parse("{\"b\":1}")));
  EXPECT_FALSE(fuzz::SameDocument(json::parse("[[1,2]]"), json::parse("[[1]]")));
  EXPECT_TRUE(fuzz::SameDocument(json::parse("{\"a\":[1,\"x\"]}"), json::parse("{\"a\":[1,\"x\"]}")));
}

TEST(JsonTree, MembersAreFoundByNameTheLastOfTwoWinning) {
  std::string error;
  for (const char* text : {"{\"a\":1,\"b\":{\"c\":[true]},\"a\":\"two\"}",
                           "{\"a\":1,\"b\":{\"c\":[true]},\"a\":\"t\\u0077o\"}"}) {
    SCOPED_TRACE(text);
    const std::optional<JsonTree> tree = ParseJsonTree(text, error);
    ASSERT_TRUE(tree.has_value()) << error;
    const JsonValue root = tree->Root();
    EXPECT_EQ(root.Size(), 3u);
    EXPECT_EQ(root.Find("a").Text(), "two");
    EXPECT_TRUE(root.Find("b").Find("c").IsArray());
    EXPECT_TRUE((*root.Find("b").Find("c").begin()).Boolean());
    EXPECT_FALSE(root.Find("c"));            // only inside "b"
    EXPECT_FALSE(root.Find(""));             // no empty name
    EXPECT_FALSE(root.Find("a").Find("a"));  // a text has no members
    std::vector<std::string> names;
    for (const JsonValue member : root) names.emplace_back(member.Key());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "a"}));  // in the order of the text
  }
}

TEST(JsonTree, AnEmptyNameIsAName) {
  std::string error;
  const std::optional<JsonTree> tree = ParseJsonTree("{\"\":5,\"x\":6}", error);
  ASSERT_TRUE(tree.has_value()) << error;
  EXPECT_EQ(tree->Root().Find("").Unsigned(), 5u);
  EXPECT_EQ(tree->Root().Find("x").Unsigned(), 6u);
}

}  // namespace
}  // namespace spindle
