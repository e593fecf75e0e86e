/*
 * Replaces GLib's structured log writer, default legacy handler and both print handlers with
 * functions that drop their input. GLib accepts a log writer only once per process, so
 * quiet_web_process_logs must not run twice.
 */
#include "framework/gtk/navigation/web_extension/quiet_logs.h"

#include <glib.h>

namespace vantorelle::framework::gtk::navigation {
namespace {

GLogWriterOutput discard_log(GLogLevelFlags, const GLogField*, gsize, gpointer) {
  return G_LOG_WRITER_HANDLED;
}

void discard_legacy_log(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

void discard_print(const gchar*) {}

}  // namespace

void quiet_web_process_logs() {
  g_log_set_writer_func(discard_log, nullptr, nullptr);
  g_log_set_default_handler(discard_legacy_log, nullptr);
  g_set_print_handler(discard_print);
  g_set_printerr_handler(discard_print);
}

}  // namespace vantorelle::framework::gtk::navigation
