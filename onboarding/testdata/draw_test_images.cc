// Draws the pictures the onboarding tests load as the host application's
// and the kit's resources, into the resources folder named on the command
// line:
//   CorvalaSDK.bundle/rotateInstructions-<0..31>@2x.png  a phone turning from
//       portrait to landscape (0 to 30), then resting in landscape (31)
//   onboarding_pano@2x.png                               a panorama picture
//   znt_ic_arrow_forward@2x.png                          an arrow, to be tinted
//   <logo name>@2x.png                                   the app logo
// Run by hand when the pictures change; its output is checked in.
#include <cairo.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kScale = 2;  // Pixels per point of every picture.

// Returns a drawing context over a new transparent picture of `width` x
// `height` points; EndPicture writes and frees it.
cairo_t* BeginPicture(int width, int height) {
  cairo_surface_t* surface = cairo_image_surface_create(
      CAIRO_FORMAT_ARGB32, width * kScale, height * kScale);
  cairo_t* cr = cairo_create(surface);
  cairo_surface_destroy(surface);  // The context keeps it.
  cairo_scale(cr, kScale, kScale);
  return cr;
}

// Writes the picture of `cr` to `path` as a PNG file and frees `cr`.
bool EndPicture(cairo_t* cr, const std::string& path) {
  const bool ok =
      cairo_surface_write_to_png(cairo_get_target(cr), path.c_str()) ==
      CAIRO_STATUS_SUCCESS;
  if (!ok) std::fprintf(stderr, "cannot write %s\n", path.c_str());
  cairo_destroy(cr);
  return ok;
}

void RoundedRect(cairo_t* cr, double x, double y, double w, double h,
                 double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
  cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
  cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
  cairo_close_path(cr);
}

// A white phone outline turned by `angle` (radians, negative turns the top
// to the left) about the centre of a 150 x 150 point frame. `resting` fills
// the screen to show the pose is reached.
bool DrawRotateFrame(const std::string& path, double angle, bool resting) {
  cairo_t* cr = BeginPicture(150, 150);
  cairo_translate(cr, 75, 75);

  // The guide arc the phone's top follows.
  cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
  cairo_set_line_width(cr, 2);
  const double dashes[] = {4, 4};
  cairo_set_dash(cr, dashes, 2, 0);
  cairo_arc_negative(cr, 0, 0, 62, -kPi / 2, -kPi);
  cairo_stroke(cr);
  cairo_set_dash(cr, nullptr, 0, 0);

  cairo_rotate(cr, angle);
  RoundedRect(cr, -27, -50, 54, 100, 8);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_line_width(cr, 4);
  cairo_stroke(cr);
  cairo_rectangle(cr, -20, -38, 40, 72);
  cairo_set_source_rgba(cr, 1, 1, 1, resting ? 0.9 : 0.25);
  cairo_fill(cr);
  cairo_arc(cr, 0, 42, 3.5, 0, 2 * kPi);  // The home button.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill(cr);

  return EndPicture(cr, path);
}

// Sky, sun, hills and sea over 375 x 300 points.
bool DrawPano(const std::string& path) {
  cairo_t* cr = BeginPicture(375, 300);
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, 200);
  cairo_pattern_add_color_stop_rgb(sky, 0, 0.16, 0.36, 0.66);
  cairo_pattern_add_color_stop_rgb(sky, 1, 0.98, 0.72, 0.45);
  cairo_rectangle(cr, 0, 0, 375, 300);
  cairo_set_source(cr, sky);
  cairo_fill(cr);
  cairo_pattern_destroy(sky);
  cairo_arc(cr, 270, 110, 28, 0, 2 * kPi);
  cairo_set_source_rgb(cr, 1, 0.93, 0.7);
  cairo_fill(cr);
  const double hills[][3] = {{0.23, 0.42, 0.33}, {0.15, 0.32, 0.25}};
  for (int i = 0; i < 2; ++i) {
    cairo_move_to(cr, 0, 300);
    for (int x = 0; x <= 375; x += 5) {
      cairo_line_to(
          cr, x,
          170 + 25 * i -
              30 * std::sin((x + 90 * i) / 60.0) * std::cos(x / 140.0));
    }
    cairo_line_to(cr, 375, 300);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, hills[i][0], hills[i][1], hills[i][2]);
    cairo_fill(cr);
  }
  cairo_rectangle(cr, 0, 240, 375, 60);
  cairo_set_source_rgb(cr, 0.1, 0.35, 0.55);
  cairo_fill(cr);
  return EndPicture(cr, path);
}

// A 24 x 24 point arrow pointing right, opaque black (tinted when drawn).
bool DrawArrow(const std::string& path) {
  cairo_t* cr = BeginPicture(24, 24);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 2.5);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_move_to(cr, 4, 12);
  cairo_line_to(cr, 19, 12);
  cairo_move_to(cr, 13, 6);
  cairo_line_to(cr, 19, 12);
  cairo_line_to(cr, 13, 18);
  cairo_stroke(cr);
  return EndPicture(cr, path);
}

// A 48 x 48 point logo: a viewer silhouette on a rounded square.
bool DrawLogo(const std::string& path) {
  cairo_t* cr = BeginPicture(48, 48);
  RoundedRect(cr, 0, 0, 48, 48, 10);
  cairo_set_source_rgb(cr, 0.96, 0.52, 0.13);
  cairo_fill(cr);
  RoundedRect(cr, 7, 15, 34, 20, 6);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill(cr);
  for (double x : {16.0, 32.0}) {
    cairo_arc(cr, x, 25, 4.5, 0, 2 * kPi);
    cairo_set_source_rgb(cr, 0.96, 0.52, 0.13);
    cairo_fill(cr);
  }
  return EndPicture(cr, path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <resources folder> <logo name>\n", argv[0]);
    return 2;
  }
  const std::string root = argv[1];
  const std::string bundle = root + "/CorvalaSDK.bundle";
  mkdir(root.c_str(), 0755);
  mkdir(bundle.c_str(), 0755);
  bool ok = true;
  constexpr int kTurningFrames = 31;  // 0 to 30; 31 is the resting pose.
  for (int i = 0; i <= kTurningFrames; ++i) {
    // Ease in and out over the turn by a quarter, top to the left.
    const double t =
        std::fmin(1.0, static_cast<double>(i) / (kTurningFrames - 1));
    const double eased = 0.5 - 0.5 * std::cos(kPi * t);
    ok &= DrawRotateFrame(
        bundle + "/rotateInstructions-" + std::to_string(i) + "@2x.png",
        -eased * kPi / 2, i == kTurningFrames);
  }
  ok &= DrawPano(root + "/onboarding_pano@2x.png");
  ok &= DrawArrow(root + "/znt_ic_arrow_forward@2x.png");
  ok &= DrawLogo(root + "/" + argv[2] + "@2x.png");
  return ok ? 0 : 1;
}
