// The toolkit functions the graphical interface calls, resolved at run time from the GTK 3 library so
// that the self-extractor starts (and falls back to another interface) where GTK is missing. The
// headers give every pointer its exact type; nothing links against the library.
#pragma once

// The toolkit's cast macros become plain casts: their checks would call the library by name.
#define G_DISABLE_CAST_CHECKS
#include <gtk/gtk.h>

namespace kvr {

// X(name) for every function used; the loader resolves them in this order.
#define KVR_GTK_FUNCTIONS(X)                                                                          \
  X(gtk_init_check) X(gtk_events_pending) X(gtk_main_iteration_do)                                    \
  X(gtk_widget_show_all) X(gtk_widget_set_visible) X(gtk_widget_set_sensitive)                        \
  X(gtk_widget_set_size_request) X(gtk_widget_destroy) X(gtk_widget_grab_focus)                       \
  X(gtk_widget_set_can_default) X(gtk_widget_grab_default) X(gtk_widget_queue_draw)                   \
  X(gtk_widget_create_pango_layout) X(gtk_widget_get_allocation) X(gtk_widget_get_style_context)      \
  X(gtk_style_context_lookup_color)                                                                   \
  X(gtk_window_new) X(gtk_window_set_title) X(gtk_window_set_resizable) X(gtk_window_set_position)    \
  X(gtk_window_set_transient_for) X(gtk_window_set_icon_name)                                         \
  X(gtk_container_add) X(gtk_container_set_border_width) X(gtk_fixed_new) X(gtk_fixed_put)            \
  X(gtk_box_new) X(gtk_label_set_xalign) X(gtk_label_set_yalign)                                      \
  X(gtk_label_new) X(gtk_label_set_text_with_mnemonic) X(gtk_label_set_line_wrap)                     \
  X(gtk_label_set_mnemonic_widget) X(gtk_label_set_max_width_chars)                                   \
  X(gtk_button_new_with_mnemonic) X(gtk_button_set_label)                                             \
  X(gtk_check_button_new_with_mnemonic) X(gtk_toggle_button_set_active)                               \
  X(gtk_toggle_button_get_active) X(gtk_entry_new) X(gtk_entry_set_text) X(gtk_entry_get_text)        \
  X(gtk_entry_set_visibility) X(gtk_entry_set_activates_default) X(gtk_drawing_area_new)              \
  X(gtk_image_new_from_icon_name) X(gtk_dialog_new) X(gtk_dialog_add_button)                          \
  X(gtk_dialog_set_default_response) X(gtk_dialog_run) X(gtk_dialog_get_content_area)                 \
  X(gtk_file_chooser_dialog_new) X(gtk_file_chooser_set_current_folder)                               \
  X(gtk_file_chooser_get_filename) X(g_signal_connect_data) X(g_object_unref) X(g_free)               \
  X(g_content_type_guess) X(g_content_type_get_generic_icon_name) X(gdk_cairo_set_source_rgba)        \
  X(pango_layout_get_pixel_size) X(pango_cairo_show_layout)                                           \
  X(cairo_rectangle) X(cairo_fill) X(cairo_clip) X(cairo_reset_clip) X(cairo_move_to)

struct GtkApi {
#define KVR_GTK_POINTER(name) decltype(&::name) name;
  KVR_GTK_FUNCTIONS(KVR_GTK_POINTER)
#undef KVR_GTK_POINTER
};

// The process's one table, filled by LoadGtkApi. A global, so that a call costs one indirect jump.
extern GtkApi gtk;

// Loads the library and fills every pointer of `gtk`; false when the library or any function is missing.
bool LoadGtkApi();

}  // namespace kvr
