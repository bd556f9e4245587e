// The lead sheet's text escaping, and the MusicXML kinds and degrees of chords.
#include "app/chart_export.h"

#include <gtest/gtest.h>

namespace veltrano {
namespace {

TEST(ChartExport, XmlEscapeKeepsTheTextAndMakesItSafe) {
  const struct { std::string in, out; } rows[] = {
      {"Cm7b5", "Cm7b5"},
      {"Tom & Jerry's <\"tune\">", "Tom &amp; Jerry&apos;s &lt;&quot;tune&quot;&gt;"},
      {"\u5c0f\u661f\u661f C\u266f", "\u5c0f\u661f\u661f C\u266f"},           // UTF-8 stays
      {std::string("a\x01" "b\x1f" "c\td\n", 8), "abc\td\n"},                      // control characters go
      {std::string("bad \xff\xfe byte", 11), "bad \ufffd\ufffd byte"},            // invalid UTF-8: U+FFFD
      {"\U0001D11E clef", "\U0001D11E clef"},                                      // beyond the BMP
  };
  for (const auto& r : rows) EXPECT_EQ(XmlEscape(r.in), r.out) << r.in;
}

TEST(ChartExport, HarmonyKindsAndDegrees) {
  // One bar per chord in C; the lead sheet's harmony for each.
  const struct { std::vector<int> notes; const char* xml; } rows[] = {
      {{60, 64, 67}, "<root-step>C</root-step></root>\n        <kind text=\"\">major</kind>"},
      // A diminished seventh, a shell, a chord over a bass that is none of its tones.
      {{59, 62, 65, 68}, "<kind text=\"dim7\">diminished-seventh</kind>\n      </harmony>"},
      {{48, 52, 58}, "<kind text=\"7\">dominant</kind>\n      </harmony>"},
      {{43, 65, 69, 72}, "<root-step>F</root-step></root>\n        <kind text=\"\">major</kind>\n        <bass><bass-step>G"
                         "</bass-step></bass>\n      </harmony>"},
      {{62, 65, 69, 72}, "<root-step>D</root-step></root>\n        <kind text=\"m7\">minor-seventh</kind>"},
      {{59, 62, 65, 69}, "<kind text=\"m7b5\">half-diminished</kind>"},
      {{55, 59, 62, 65, 68}, "<kind text=\"7(b9)\">dominant</kind>\n        <degree><degree-value>9</degree-value>"
                             "<degree-alter>-1</degree-alter><degree-type>add</degree-type></degree>"},
      {{58, 62, 65}, "<root-step>B</root-step><root-alter>-1</root-alter></root>"},
      {{64, 67, 72}, "<bass><bass-step>E</bass-step></bass>"},
      {{55, 60, 62}, "<kind text=\"sus4\">suspended-fourth</kind>"},
      {{48, 55}, "<kind text=\"5\">power</kind>"},
      {{55, 59, 62, 65, 69}, "<kind text=\"9\">dominant-ninth</kind>"},
      {{60, 64, 67, 71, 74}, "<kind text=\"maj9\">major-ninth</kind>"},
      {{55, 59, 65, 69, 76}, "<kind text=\"13\">dominant-13th</kind>\n      </harmony>"},  // no 5, 9 or 11 subtracted
      {{48, 58, 63, 65}, "<kind text=\"m11\">minor-11th</kind>\n      </harmony>"},
  };
  Chart chart;
  chart.keyId = "C";
  for (size_t i = 0; i < std::size(rows); ++i) {
    ChartChord c;
    c.bar = static_cast<int>(i) + 1;
    c.notes = rows[i].notes;
    chart.chords.push_back(c);
    chart.bars.push_back({"x"});
    chart.barMeters.push_back({});
  }
  const std::string xml = ChartMusicXml(chart, "t");
  for (const auto& r : rows) EXPECT_NE(xml.find(r.xml), std::string::npos) << r.xml << "\n" << xml;
}

TEST(ChartExport, ChordsStandOverRestsAtTheirBeats) {
  // 4/4: C on beat 1, G on beat 2.5; an empty bar; a pickup bar of one beat before them.
  Chart chart;
  chart.firstBar = 0;
  chart.bars = {{"x"}, {"x"}, {}};
  chart.barMeters = {{4, 4, 1}, {}, {}};
  ChartChord c, g;
  c.bar = 1;
  c.notes = {60, 64, 67};
  g.bar = 1;
  g.beat = 2.5;
  g.notes = {55, 59, 62};
  chart.chords = {c, g};
  const std::string xml = ChartMusicXml(chart, "t");
  const std::string rest = "<note><rest/><duration>";
  EXPECT_NE(xml.find("<measure number=\"0\" implicit=\"yes\">"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<rest measure=\"yes\"/><duration>24</duration>"), std::string::npos) << xml;  // the pickup
  // C for a beat and a half, then G to the end of the bar: a dotted quarter, a half and an eighth.
  const std::string cThenG = "<root-step>C</root-step></root>\n        <kind text=\"\">major</kind>\n      </harmony>\n      " + rest +
                             "36</duration><voice>1</voice><type>quarter</type><dot/></note>\n      <harmony>\n"
                             "        <root><root-step>G</root-step></root>\n        <kind text=\"\">major</kind>\n      </harmony>\n      " +
                             rest + "48</duration><voice>1</voice><type>half</type></note>\n      " + rest +
                             "12</duration><voice>1</voice><type>eighth</type></note>\n    </measure>";
  EXPECT_NE(xml.find(cThenG), std::string::npos) << xml;
  EXPECT_NE(xml.find("<rest measure=\"yes\"/><duration>96</duration>"), std::string::npos) << xml;  // the empty bar
}

}  // namespace
}  // namespace veltrano
