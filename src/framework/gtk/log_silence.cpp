/*
 * Replaces GLib's four process-wide outlets, the structured log writer, the default log handler
 * and the two print handlers, with functions that drop their text.
 */
#include "framework/gtk/log_silence.h"

#include <glib.h>

namespace vantorelle::framework::gtk {
namespace {

GLogWriterOutput discard_log(GLogLevelFlags, const GLogField*, gsize, gpointer) {
  // Reports the entry as dealt with, so GLib does not fall back to its own writer.
  return G_LOG_WRITER_HANDLED;
}

void discard_print(const gchar*) {}

void discard_legacy_log(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

}  // namespace

void silence_toolkit_logs() {
  g_log_set_writer_func(discard_log, nullptr, nullptr);
  g_log_set_default_handler(discard_legacy_log, nullptr);
  g_set_print_handler(discard_print);
  g_set_printerr_handler(discard_print);
}

}  // namespace vantorelle::framework::gtk
