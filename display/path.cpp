// Path parser with the program's own number reader (no exponent: "1.78.9" reads 1.78
// then .9, "-5-10" reads -5 then -10, an empty number reads 0).
#include "display/path.h"

#include <cmath>

namespace veltrano {
namespace {

// Turns path text into a list of drawing operations and one flat list of coordinates. ParsePath
// hands the text to a Parser; its Run loop walks it and gives each known command letter to
// Execute, which reads its numbers with Number and appends the result with Push. The text cursor,
// the current point and the subpath start are shared by these methods, so the order of reads and
// updates matters. H and V come out as lines and arcs as cubics. Malformed text raises no error:
// stray characters are skipped.
constexpr double kPi = 3.14159265358979323846;

struct Parser {
  std::string_view text;
  size_t at = 0;
  platform::PathData path;
  double cx = 0, cy = 0;  // current point
  double sx = 0, sy = 0;  // start of the subpath
  bool figureOpen = false;

  static bool Separator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ','; }
  static bool Digit(char c) { return c >= '0' && c <= '9'; }

  void SkipSeparators() {
    while (at < text.size() && Separator(text[at])) ++at;
  }

  // Reads from the cursor and cannot fail: at a letter or the end of the text it consumes nothing
  // but separators and gives 0, so "L5" draws to (5, 0). A second dot ends the number.
  double Number() {
    SkipSeparators();
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
    double value = 0;
    while (at < text.size() && Digit(text[at])) value = value * 10 + (text[at++] - '0');
    if (at < text.size() && text[at] == '.') {
      ++at;
      double scale = 1;
      while (at < text.size() && Digit(text[at])) {
        scale /= 10;
        value += (text[at++] - '0') * scale;
      }
    }
    return negative ? -value : value;
  }

  void Push(platform::PathOp op, std::initializer_list<double> values) {
    path.ops.push_back(op);
    // Sums stay in double and are narrowed only here, so relative commands do not build up float
    // rounding.
    for (double v : values) path.values.push_back(static_cast<float>(v));
  }

  // Lines and curves need a figure; text that does not start with M gets one at the
  // current point.
  void EnsureFigure() {
    // After Z the figure is closed but the current point is its start: "M1 1 L5 1 Z L1 5" opens a
    // second figure with a Move to (1, 1).
    if (figureOpen) return;
    Push(platform::PathOp::Move, {cx, cy});
    sx = cx;
    sy = cy;
    figureOpen = true;
  }

  void ArcTo(double rx, double ry, double rotationDegrees, bool large, bool sweep, double x, double y);
  // Executes one command letter (upper case) with its numbers; returns the letter to repeat.
  char Execute(char command, bool relative);
  platform::PathData Run();
};

// Converts the end-point form of an arc to a centre, a start angle and a turn, then emits cubics.
// It leaves the current point alone; Execute moves it afterwards.
void Parser::ArcTo(double rx, double ry, double rotationDegrees, bool large, bool sweep, double x, double y) {
  EnsureFigure();
  const double x1 = cx, y1 = cy;
  rx = std::fabs(rx);
  ry = std::fabs(ry);
  if ((x1 == x && y1 == y)) return;
  // A zero radius would divide by zero below, so the arc becomes a straight line.
  if (rx == 0 || ry == 0 || !std::isfinite(rx) || !std::isfinite(ry)) {
    Push(platform::PathOp::Line, {x, y});
    return;
  }
  const double phi = rotationDegrees * kPi / 180.0;
  const double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
  // Half the chord, turned into the ellipse's own axes; the centre is found there and rotated
  // back.
  const double dx = (x1 - x) / 2, dy = (y1 - y) / 2;
  const double x1p = cosPhi * dx + sinPhi * dy;
  const double y1p = -sinPhi * dx + cosPhi * dy;
  // Above 1 the ellipse cannot reach both ends. With radii 1 and a chord of 4, lambda is 4 and the
  // radii double to 2, half the chord.
  const double lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
  if (lambda > 1) {  // radii too small for the end point: scale them up
    const double s = std::sqrt(lambda);
    rx *= s;
    ry *= s;
  }
  const double num = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
  const double den = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
  // After scaling, rounding can leave `num` slightly negative; the clamp keeps the root from
  // giving NaN.
  double coefficient = den == 0 ? 0 : std::sqrt(std::max(0.0, num / den));
  // Two centres fit the same ends and radii; the two flags together pick the side.
  if (large == sweep) coefficient = -coefficient;
  const double cxp = coefficient * rx * y1p / ry;
  const double cyp = -coefficient * ry * x1p / rx;
  const double centerX = cosPhi * cxp - sinPhi * cyp + (x1 + x) / 2;
  const double centerY = sinPhi * cxp + cosPhi * cyp + (y1 + y) / 2;
  auto angle = [](double ux, double uy, double vx, double vy) {
    return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  };
  const double theta1 = angle(1, 0, (x1p - cxp) / rx, (y1p - cyp) / ry);
  double delta = angle((x1p - cxp) / rx, (y1p - cyp) / ry, (-x1p - cxp) / rx, (-y1p - cyp) / ry);
  // atan2 gives the shorter turn, so a full circle is added or taken when its sign disagrees with
  // `sweep`: 90 degrees without sweep becomes -270.
  if (!sweep && delta > 0) delta -= 2 * kPi;
  if (sweep && delta < 0) delta += 2 * kPi;
  // One cubic covers at most a quarter turn. The 1e-9 stops a half turn that rounds slightly high
  // from needing a third piece, and the minimum of 1 protects the division below.
  const int segments = std::max(1, static_cast<int>(std::ceil(std::fabs(delta) / (kPi / 2) - 1e-9)));
  const double step = delta / segments;
  // Control-point distance on the unit circle, about 0.552 for a quarter turn; it takes the sign
  // of `step`, so backward arcs work too.
  const double k = 4.0 / 3.0 * std::tan(step / 4);
  double theta = theta1;
  for (int i = 0; i < segments; ++i) {
    const double c1 = std::cos(theta), s1 = std::sin(theta);
    const double c2 = std::cos(theta + step), s2 = std::sin(theta + step);
    // Unit-circle control points, then scaled, rotated and moved to the centre.
    const double px[3] = {c1 - k * s1, c2 + k * s2, c2};
    const double py[3] = {s1 + k * c1, s2 - k * c2, s2};
    double out[6];
    for (int j = 0; j < 3; ++j) {
      const double ex = rx * px[j], ey = ry * py[j];
      out[2 * j] = cosPhi * ex - sinPhi * ey + centerX;
      out[2 * j + 1] = sinPhi * ex + cosPhi * ey + centerY;
    }
    if (i == segments - 1) {  // land exactly on the end point
      out[4] = x;
      out[5] = y;
    }
    Push(platform::PathOp::Cubic, {out[0], out[1], out[2], out[3], out[4], out[5]});
    theta += step;
  }
}

char Parser::Execute(char command, bool relative) {
  // Taken once, before the current point moves: in a relative C the three pairs are offsets from
  // the same point.
  const double ox = relative ? cx : 0;
  const double oy = relative ? cy : 0;
  switch (command) {
    case 'M': {
      // Number moves the cursor, so x must be read before y. Separate declarators guarantee this;
      // arguments of one call would not.
      const double x = Number() + ox, y = Number() + oy;
      if (figureOpen) figureOpen = false;  // the previous figure ends open
      Push(platform::PathOp::Move, {x, y});
      figureOpen = true;
      cx = sx = x;
      cy = sy = y;
      // Further pairs after M are lines: "M0 0 10 0 10 10" gives one Move and two Lines.
      return relative ? 'l' : 'L';
    }
    case 'L': {
      const double x = Number() + ox, y = Number() + oy;
      EnsureFigure();
      Push(platform::PathOp::Line, {x, y});
      cx = x;
      cy = y;
      break;
    }
    case 'H': {
      const double x = Number() + ox;
      EnsureFigure();
      Push(platform::PathOp::Line, {x, cy});
      cx = x;
      break;
    }
    case 'V': {
      const double y = Number() + oy;
      EnsureFigure();
      Push(platform::PathOp::Line, {cx, y});
      cy = y;
      break;
    }
    case 'C': {
      const double x1 = Number() + ox, y1 = Number() + oy;
      const double x2 = Number() + ox, y2 = Number() + oy;
      const double x = Number() + ox, y = Number() + oy;
      EnsureFigure();
      Push(platform::PathOp::Cubic, {x1, y1, x2, y2, x, y});
      cx = x;
      cy = y;
      break;
    }
    case 'A': {
      const double rx = Number(), ry = Number(), rotation = Number();
      const bool large = Number() != 0, sweep = Number() != 0;
      const double x = Number() + ox, y = Number() + oy;
      ArcTo(rx, ry, rotation, large, sweep, x, y);
      cx = x;
      cy = y;
      break;
    }
    case 'Z':
      if (figureOpen) {
        Push(platform::PathOp::Close, {});
        figureOpen = false;
      }
      cx = sx;
      cy = sy;
      // Nothing repeats after Z, so numbers that follow it are skipped until the next command.
      return 0;
    default:
      return 0;
  }
  return relative ? static_cast<char>(command - 'A' + 'a') : command;
}

platform::PathData Parser::Run() {
  char prev = 0;
  while (true) {
    SkipSeparators();
    if (at >= text.size()) break;
    const char c = text[at];
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      const char upper = (c >= 'a') ? static_cast<char>(c - 'a' + 'A') : c;
      ++at;
      if (upper != 'M' && upper != 'L' && upper != 'H' && upper != 'V' && upper != 'C' && upper != 'A' && upper != 'Z')
        continue;  // unknown letters are skipped; the command to repeat stays
      prev = Execute(upper, c >= 'a');
      continue;
    }
    const bool numberStart = Digit(c) || c == '-' || c == '+' || c == '.';
    // Numbers without a letter repeat the last command, whose case also says whether they are
    // relative.
    if (prev != 0 && numberStart) {
      const size_t before = at;
      const char upper = (prev >= 'a') ? static_cast<char>(prev - 'a' + 'A') : prev;
      prev = Execute(upper, prev >= 'a');
      if (at == before) ++at;  // always move on
      continue;
    }
    ++at;
  }
  // A member is not moved on return by itself; this empties the Parser, which serves one run.
  return std::move(path);
}

}  // namespace

platform::PathData ParsePath(std::string_view text, int fillRule) {
  Parser parser;
  parser.text = text;
  parser.path.winding = fillRule == kFillWinding;
  return parser.Run();
}

}  // namespace veltrano
