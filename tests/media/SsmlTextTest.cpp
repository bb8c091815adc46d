/*
 * Checks the text helpers that synthesis builds on: escaping and its inverse, line ends, the
 * UTF-16 length and the test for well-formed XML. Each is a table or a few literal examples
 * without any service. The escaping functions and XmlUnescape have to agree with each other, which
 * the round trip checks with one text that contains every character concerned.
 */
#include "media/SsmlText.h"

#include <gtest/gtest.h>

namespace {

// The output of a replacement is not looked at again: "&amp;lt;" becomes "&lt;" and stops there.
// Unknown entities and a lone ampersand stay as they are.
TEST(SsmlText, UnescapingReplacesEachEntityOnce) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"a&lt;b&gt;c", "a<b>c"},
      {"&quot;x&quot; &apos;y&apos;", "\"x\" 'y'"},
      // A user who typed "&lt;" sees it again, not a '<'.
      {"a&amp;lt;b", "a&lt;b"},
      {"&amp;amp;", "&amp;"},
      {"R&amp;D", "R&D"},
      {"&unknown; & alone", "&unknown; & alone"},
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string text = c.in;
    XmlUnescape(text);
    EXPECT_EQ(text, c.out) << c.in;
  }
}

// Text keeps its quotes, while attributes escape both kinds. An ampersand is escaped even where it
// already starts an entity, because otherwise "&amp;" in the user's text would come back as "&".
TEST(SsmlText, EscapingRoundTripsThroughUnescaping) {
  const std::string text = "<a href=\"x\">Tom's & Jerry's 😀 &amp;</a>";
  EXPECT_EQ(XmlEscapeText(text), "&lt;a href=\"x\"&gt;Tom's &amp; Jerry's 😀 &amp;amp;&lt;/a&gt;");
  EXPECT_EQ(XmlEscapeAttribute("a'b\"c&d<e"), "a&apos;b&quot;c&amp;d&lt;e");
  for (const std::string& escaped : {XmlEscapeText(text), XmlEscapeAttribute(text)}) {
    std::string back = escaped;
    XmlUnescape(back);
    EXPECT_EQ(back, text);
  }
}

TEST(SsmlText, LineEndsBecomeLineFeeds) {
  EXPECT_EQ(UnifyLineEnds("one\r\ntwo\rthree"), "one\ntwo\nthree");
  // Reads as CR, CR LF and LF, which makes three line ends; treating each character alone would
  // make four.
  EXPECT_EQ(UnifyLineEnds("\r\r\n\n"), "\n\n\n");
}

// The letter and the emoji in "a😀" count 1 + 2 = 3, whereas its UTF-8 form has five bytes.
TEST(SsmlText, Utf16LengthCountsCharactersOutsideTheBmpTwice) {
  EXPECT_EQ(Utf16LengthOfUtf8(""), 0u);
  EXPECT_EQ(Utf16LengthOfUtf8("abc"), 3u);
  EXPECT_EQ(Utf16LengthOfUtf8("中文"), 2u);
  EXPECT_EQ(Utf16LengthOfUtf8("a😀"), 3u);
  EXPECT_EQ(Utf16LengthOfUtf8("𠀀中"), 3u);
}

TEST(SsmlText, WellFormedDocuments) {
  const struct {
    // Beyond nesting, the refused documents cover single characters: a reference must name a
    // character XML allows, so 0 and the surrogate D800 fail, as do a raw control byte and a byte
    // that is not UTF-8. A ">" may stand in text, but "]]>" may not.
    std::string document;
    bool wellFormed;
  } cases[] = {
      {"<speak/>", true},
      {"<speak version='1.0' a=\"b\">x &amp; y &lt; z &#x1F600; &#20013;</speak>", true},
      {"<a><b c='&apos;'/>text<!-- note --><![CDATA[<raw&>]]></a>", true},
      {"  <a>\n</a>\n", true},
      {"<?xml version='1.0'?><a>x > y</a>", true},
      {"<mstts:silence  type='Leading-exact' value='5s'/>", true},
      {"", false},
      {"text only", false},
      {"<a>x & y</a>", false},
      {"<a>x &amp y</a>", false},
      {"<a>1 < 2</a>", false},
      {"<a><b></a></b>", false},
      {"<a>", false},
      {"</a>", false},
      {"<a></a><b></b>", false},
      {"<a></a>tail", false},
      {"<a b='x'c='y'/>", false},
      {"<a b=x/>", false},
      {"<a b='x' b='y'/>", false},
      {"<a b='it's'/>", false},
      {"<a b='<'/>", false},
      {"<a b='&'/>", false},
      {"<a>&#0;</a>", false},
      {"<a>&#xD800;</a>", false},
      {"<a>&#xZZ;</a>", false},
      {"<a>\x01</a>", false},
      {"<a>\xff</a>", false},
      {"<1a/>", false},
      {"<a>]]></a>", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsWellFormedXml(c.document), c.wellFormed) << c.document;
  }
}

}  // namespace
