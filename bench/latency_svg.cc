// latency_svg IN.tsv OUT.svg: draws the latency distributions that async_bench wrote (lines
// "run<TAB>quantile<TAB>ms", '#' starts a comment) as one SVG picture: latency on a
// logarithmic axis over the quantile, spread by its "nines" (50%, 90%, 99%, 99.9%, 99.99%,
// then the maximum), one curve per run, p50, p99 and p99.9 marked on every curve and given in
// the legend, and the 5 ms goal of p99 as a line.
// Thread-safety: a program of one thread.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Point {
  double quantile, ms;
};

struct Curve {
  std::string name;
  std::vector<Point> points;  // by quantile

  // The latency at the quantile nearest q.
  double At(double q) const {
    // Needs at least one point, which Read ensures by adding a point to each curve it creates. On
    // a tie the earlier, lower quantile stays, because the comparison is strict.
    const Point* best = &points.front();
    for (const Point& p : points)
      if (std::fabs(p.quantile - q) < std::fabs(best->quantile - q)) best = &p;
    return best->ms;
  }
};

// The margins leave a plot of 560 by 470; the wide right one holds the legend.
constexpr double kWidth = 1000, kHeight = 600;
constexpr double kLeft = 80, kRight = 360, kTop = 60, kBottom = 70;
constexpr double kMaxNines = 4;             // 99.99 %
constexpr double kMaxAt = kMaxNines + 0.4;  // where the maximum is drawn
constexpr double kGoalMs = 5;
const char* const kColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e", "#8c564b"};

// Counts the nines of a quantile: 0.5 gives 0.30, 0.99 gives 2, 0.999 gives 3. Quantile 1 is
// handled first because its logarithm would be infinite; anything else beyond 99.99% is held at 4,
// left of the maximum.
double Nines(double q) { return q >= 1 ? kMaxAt : std::min(kMaxNines, -std::log10(1 - q)); }

// Fewer decimals as values grow: 0.25 becomes 0.250, 12.5 becomes 12.50 and 250 stays 250.
std::string Ms(double ms) {
  char buf[32];
  std::snprintf(buf, sizeof buf, ms < 1 ? "%.3f" : ms < 100 ? "%.2f" : "%.0f", ms);
  return buf;
}

std::string Decade(double ms) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", ms);
  return buf;
}

// Run names come from the input and land between tags, where these three characters could break
// the markup.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '&')
      out += "&amp;";
    else
      out += c;
  }
  return out;
}

// Returns false only if the file can't be opened; one without usable lines returns true and leaves
// curves empty, so main tests for both.
bool Read(const char* path, std::vector<Curve>& curves) {
  std::ifstream in(path);
  if (!in) return false;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name, q, ms;
    if (!std::getline(fields, name, '\t') || !std::getline(fields, q, '\t') ||
        !std::getline(fields, ms, '\t'))
      continue;
    auto c =
        std::find_if(curves.begin(), curves.end(), [&](const Curve& k) { return k.name == name; });
    // New runs go at the end, so colours and legend rows follow the order of first appearance in
    // the input.
    if (c == curves.end()) c = curves.insert(curves.end(), Curve{name, {}});
    c->points.push_back({std::stod(q), std::stod(ms)});
  }
  // The polyline joins points in stored order, so they must run from left to right whatever the
  // order of the lines.
  for (Curve& c : curves)
    std::sort(c.points.begin(), c.points.end(),
              [](const Point& a, const Point& b) { return a.quantile < b.quantile; });
  return true;
}

}  // namespace

// Exits with 2 for wrong usage, 1 when reading or writing fails and 0 once the picture is written.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: latency_svg IN.tsv OUT.svg\n");
    return 2;
  }
  std::vector<Curve> curves;
  if (!Read(argv[1], curves) || curves.empty()) {
    std::fprintf(stderr, "latency_svg: no latencies in %s\n", argv[1]);
    return 1;
  }
  // Starting both bounds at the goal keeps its line inside the axis even if every latency lies on
  // one side of it.
  double lo = kGoalMs, hi = kGoalMs;
  for (const Curve& c : curves)
    for (const Point& p : c.points) {
      // The floor of 1e-4 keeps a latency of zero out of the logarithm; y() applies the same
      // floor, so such a point stays inside the plot.
      lo = std::min(lo, std::max(p.ms, 1e-4));
      hi = std::max(hi, p.ms);
    }
  // Widened to whole decades: 0.03 to 42 ms gives -2 to 2. As lo is at most 5 and hi at least 5,
  // the two differ by at least one, so y() never divides by zero.
  const double decadeLo = std::floor(std::log10(lo)), decadeHi = std::ceil(std::log10(hi));
  const double plotW = kWidth - kLeft - kRight, plotH = kHeight - kTop - kBottom;
  // Takes nines, not a quantile: 2 nines land at 80 + 2 / 4.4 * 560, about 334.5.
  auto x = [&](double nines) { return kLeft + nines / kMaxAt * plotW; };
  // SVG's y grows downwards, hence 1 - d. With decades -2 to 2, 1 ms has d = 0.5 and lands at 295,
  // mid-plot.
  auto y = [&](double ms) {
    const double d = (std::log10(std::max(ms, 1e-4)) - decadeLo) / (decadeHi - decadeLo);
    return kTop + (1 - d) * plotH;
  };

  std::ostringstream svg;
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\"" << kHeight
      << "\" font-family=\"sans-serif\" font-size=\"12\">\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
      << "<text x=\"" << kLeft << "\" y=\"28\" font-size=\"15\" font-weight=\"bold\">"
      << "Asynchronous path: latency from UnAsynEntryEx to the ExecThreadFuncEx that delivers "
         "the answer</text>\n"
      << "<text x=\"" << kLeft
      << "\" y=\"46\" fill=\"#555\">async_bench, every repetition of "
         "each run; quantiles spread by their nines</text>\n";
  // Grid: decades of latency, nines of the quantile.
  for (double d = decadeLo; d <= decadeHi; ++d) {
    const double ms = std::pow(10.0, d), yy = y(ms);
    svg << "<line x1=\"" << kLeft << "\" x2=\"" << x(kMaxAt) << "\" y1=\"" << yy << "\" y2=\"" << yy
        << "\" stroke=\"#ddd\"/>\n<text x=\"" << kLeft - 8 << "\" y=\"" << yy + 4
        << "\" text-anchor=\"end\">" << Decade(ms) << "</text>\n";
  }
  // Positions are already in nines, so they go to x() directly; log10(2) is what Nines(0.5)
  // returns.
  const struct {
    double nines;
    const char* label;
  } ticks[] = {{0, "0%"},     {std::log10(2.0), "50%"}, {1, "90%"}, {2, "99%"}, {3, "99.9%"},
               {4, "99.99%"}, {kMaxAt, "max"}};
  for (const auto& t : ticks) {
    svg << "<line x1=\"" << x(t.nines) << "\" x2=\"" << x(t.nines) << "\" y1=\"" << kTop
        << "\" y2=\"" << kTop + plotH << "\" stroke=\"#ddd\"/>\n<text x=\"" << x(t.nines)
        << "\" y=\"" << kTop + plotH + 18 << "\" text-anchor=\"middle\">" << t.label << "</text>\n";
  }
  svg << "<text x=\"" << kLeft + plotW / 2 << "\" y=\"" << kHeight - 22
      << "\" text-anchor=\"middle\">quantile</text>\n"
      << "<text transform=\"translate(22," << kTop + plotH / 2
      << ") rotate(-90)\" text-anchor=\"middle\">latency (ms, logarithmic)</text>\n"
      << "<rect x=\"" << kLeft << "\" y=\"" << kTop << "\" width=\"" << plotW << "\" height=\""
      << plotH << "\" fill=\"none\" stroke=\"#888\"/>\n";
  // The goal of p99.
  svg << "<line x1=\"" << kLeft << "\" x2=\"" << x(kMaxAt) << "\" y1=\"" << y(kGoalMs) << "\" y2=\""
      << y(kGoalMs) << "\" stroke=\"#000\" stroke-dasharray=\"6,4\"/>\n<text x=\"" << x(kMaxAt) - 6
      << "\" y=\"" << y(kGoalMs) + 15 << "\" text-anchor=\"end\">goal: p99 within 5 ms</text>\n";

  const double marks[] = {0.5, 0.99, 0.999};
  for (size_t i = 0; i < curves.size(); ++i) {
    const Curve& c = curves[i];
    // Colours repeat from the seventh curve on.
    const char* colour = kColours[i % (sizeof kColours / sizeof kColours[0])];
    svg << "<polyline fill=\"none\" stroke=\"" << colour << "\" stroke-width=\"2\" points=\"";
    for (const Point& p : c.points) svg << x(Nines(p.quantile)) << "," << y(p.ms) << " ";
    svg << "\"/>\n";
    // The circle stands at the asked quantile but takes its height from the nearest recorded
    // point, so it sits on a vertex of the curve when the input holds that quantile.
    for (double q : marks) {
      svg << "<circle cx=\"" << x(Nines(q)) << "\" cy=\"" << y(c.At(q)) << "\" r=\"4\" fill=\""
          << colour << "\"/>\n";
    }
    // Legend blocks are 58 apart, starting at y 70 and then 128, and begin 20 to the right of the
    // plot's edge.
    const double ly = kTop + 10 + 58 * static_cast<double>(i), lx = kWidth - kRight + 20;
    svg << "<rect x=\"" << lx << "\" y=\"" << ly << "\" width=\"14\" height=\"14\" fill=\""
        << colour << "\"/>\n<text x=\"" << lx + 20 << "\" y=\"" << ly + 12
        << "\" font-weight=\"bold\">" << Escape(c.name) << "</text>\n<text x=\"" << lx + 20
        << "\" y=\"" << ly + 28 << "\">p50 " << Ms(c.At(0.5)) << " \xC2\xB7 p99 " << Ms(c.At(0.99))
        << " \xC2\xB7 p99.9 " << Ms(c.At(0.999)) << " ms</text>\n<text x=\"" << lx + 20 << "\" y=\""
        << ly + 44 << "\" fill=\"#555\">max " << Ms(c.At(1)) << " ms</text>\n";
  }
  svg << "</svg>\n";

  // Opened only after the input was read and drawn, so bad input leaves an earlier picture
  // untouched. A failed open also shows in the check below, as the stream stays in its failed
  // state.
  std::ofstream out(argv[2]);
  out << svg.str();
  if (!out) {
    std::fprintf(stderr, "latency_svg: cannot write %s\n", argv[2]);
    return 1;
  }
  std::printf("latency picture: %s\n", argv[2]);
  return 0;
}
