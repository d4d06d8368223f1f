// The main dialog's progress bar, painted by hand: a one-pixel edge, the bar in the theme's selection
// colour over a background in the selection's text colour, and the progress text drawn twice, clipped
// to the bar and to the rest, so it shows in inverse colours where the bar lies under it.
#include "frontend/gtk/gtk_ui.h"
#include "frontend/progress_bar.h"

namespace kvr {
namespace {

constexpr int kEdge = 1;
enum Colour { kEdgeColour, kBackgroundColour, kBarColour, kColourCount };
// The theme's colours replace these when it names them.
constexpr GdkRGBA kDefaultColours[kColourCount] = {{0.6, 0.6, 0.6, 1}, {1, 1, 1, 1}, {0.21, 0.52, 0.89, 1}};

}  // namespace

void GtkUi::PaintProgress(cairo_t* cr) {
  GtkWidget* area = Widget(kProgressBarControl);
  if (bar_ == nullptr || area == nullptr) return;  // nothing to show before the first progress report
  GdkRGBA colours[kColourCount] = {kDefaultColours[0], kDefaultColours[1], kDefaultColours[2]};
  GtkStyleContext* style = gtk.gtk_widget_get_style_context(area);
  gtk.gtk_style_context_lookup_color(style, "theme_selected_fg_color", &colours[kBackgroundColour]);
  gtk.gtk_style_context_lookup_color(style, "theme_selected_bg_color", &colours[kBarColour]);
  GtkAllocation size;
  gtk.gtk_widget_get_allocation(area, &size);
  const int width = size.width, height = size.height;

  // Whole control, inner rectangle, bar: each filled over the one before; then the rest for the text.
  BarRect rects[kColourCount + 1] = {{0, 0, width, height}, {kEdge, kEdge, width - kEdge, height - kEdge}};
  bar_->Split(rects[1], rects[kBarColour], rects[kColourCount]);
  auto outline = [&](const BarRect& r) { gtk.cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top); };
  for (int i = 0; i < kColourCount; ++i) {
    outline(rects[i]);
    gtk.gdk_cairo_set_source_rgba(cr, &colours[i]);
    gtk.cairo_fill(cr);
  }

  PangoLayout* layout = gtk.gtk_widget_create_pango_layout(area, bar_->Text().c_str());
  int textWidth = 0, textHeight = 0;
  gtk.pango_layout_get_pixel_size(layout, &textWidth, &textHeight);
  // Over the bar in the background's colour, over the rest in the bar's.
  for (int i = kBarColour; i <= kColourCount; ++i) {
    gtk.cairo_reset_clip(cr);
    outline(rects[i]);
    gtk.cairo_clip(cr);
    gtk.gdk_cairo_set_source_rgba(cr, &colours[i == kBarColour ? kBackgroundColour : kBarColour]);
    gtk.cairo_move_to(cr, (width - textWidth) / 2, (height - textHeight) / 2);
    gtk.pango_cairo_show_layout(cr, layout);
  }
  gtk.g_object_unref(layout);
}

gboolean GtkUi::OnDraw(GtkWidget*, cairo_t* cr, gpointer self) {
  static_cast<GtkUi*>(self)->PaintProgress(cr);
  return TRUE;
}

void GtkUi::ShowProgress(const ProgressBar& bar) {
  bar_ = &bar;
  if (GtkWidget* area = Widget(kProgressBarControl)) gtk.gtk_widget_queue_draw(area);
}

}  // namespace kvr
