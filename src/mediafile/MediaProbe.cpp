#include "mediafile/MediaProbe.h"

#include <gst/gst.h>

#include <atomic>
#include <mutex>

#include "mediafile/MediaUnits.h"

namespace qvmedia {

namespace {

// A file whose headers cannot be read by then never will be; the open fails instead of hanging.
constexpr GstClockTime kProbeTimeout = 10 * GST_SECOND;

// Walking the registry costs more than the rest of a probe, and the installed decoders do not
// change while the program runs.
GList* AudioDecoders() {
  static GList* decoders = nullptr;
  static std::once_flag once;
  std::call_once(once, [] {
    decoders = gst_element_factory_list_get_elements(
        GST_ELEMENT_FACTORY_TYPE_DECODER | GST_ELEMENT_FACTORY_TYPE_MEDIA_AUDIO, GST_RANK_MARGINAL);
  });
  return decoders;
}

bool IsDecodableAudio(GstCaps* caps) {
  if (!caps || gst_caps_is_empty(caps) || gst_caps_is_any(caps)) return false;
  const gchar* name = gst_structure_get_name(gst_caps_get_structure(caps, 0));
  if (!g_str_has_prefix(name, "audio/")) return false;
  if (g_str_equal(name, "audio/x-raw")) return true;
  GList* accepting = gst_element_factory_list_filter(AudioDecoders(), caps, GST_PAD_SINK, FALSE);
  const bool found = accepting != nullptr;
  gst_plugin_feature_list_free(accepting);
  return found;
}

// Written on streaming threads, read after the pipeline prerolled or failed.
struct Streams {
  std::atomic<int> exposed{0};
  std::atomic<int> audio{0};
  std::atomic<int> decodableAudio{0};
};

struct Probe {
  GstElement* pipeline = nullptr;
  Streams streams;
};

// Every stream ends in a sink of its own, so a file prerolls whatever it holds besides audio.
void OnPadAdded(GstElement*, GstPad* pad, gpointer data) {
  auto* probe = static_cast<Probe*>(data);
  GstCaps* caps = gst_pad_get_current_caps(pad);
  if (!caps) caps = gst_pad_query_caps(pad, nullptr);
  ++probe->streams.exposed;
  if (caps && !gst_caps_is_empty(caps) &&
      g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps, 0)), "audio/")) {
    ++probe->streams.audio;
    if (IsDecodableAudio(caps)) ++probe->streams.decodableAudio;
  }
  if (caps) gst_caps_unref(caps);
  // One streaming thread feeds every stream of a container; each stream gets its own queue, or
  // the first sink to preroll would hold that thread and the others would never get data.
  GstElement* queue = gst_element_factory_make("queue", nullptr);
  GstElement* sink = gst_element_factory_make("fakesink", nullptr);
  if (!queue || !sink) {
    if (queue) gst_object_unref(gst_object_ref_sink(queue));
    if (sink) gst_object_unref(gst_object_ref_sink(sink));
    return;
  }
  g_object_set(sink, "sync", FALSE, nullptr);
  gst_bin_add_many(GST_BIN(probe->pipeline), queue, sink, nullptr);
  gst_element_link(queue, sink);
  gst_element_sync_state_with_parent(sink);
  gst_element_sync_state_with_parent(queue);
  GstPad* queuePad = gst_element_get_static_pad(queue, "sink");
  gst_pad_link(pad, queuePad);
  gst_object_unref(queuePad);
}

}  // namespace

ProbeResult ProbeAudio(const std::string& utf8Path) {
  ProbeResult result;
  Probe probe;
  probe.pipeline = gst_pipeline_new(nullptr);
  GstElement* source = gst_element_factory_make("filesrc", nullptr);
  GstElement* parser = gst_element_factory_make("parsebin", nullptr);
  if (!probe.pipeline || !source || !parser) {
    if (probe.pipeline) gst_object_unref(probe.pipeline);
    if (source) gst_object_unref(gst_object_ref_sink(source));
    if (parser) gst_object_unref(gst_object_ref_sink(parser));
    return result;
  }
  g_object_set(source, "location", utf8Path.c_str(), nullptr);
  gst_bin_add_many(GST_BIN(probe.pipeline), source, parser, nullptr);
  gst_element_link(source, parser);
  g_signal_connect(parser, "pad-added", G_CALLBACK(OnPadAdded), &probe);

  GstBus* bus = gst_element_get_bus(probe.pipeline);
  const GstStateChangeReturn change = gst_element_set_state(probe.pipeline, GST_STATE_PAUSED);
  GstMessage* message = gst_bus_timed_pop_filtered(
      bus, change == GST_STATE_CHANGE_FAILURE ? 0 : kProbeTimeout,
      static_cast<GstMessageType>(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR));
  const bool prerolled = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_ASYNC_DONE;
  if (message) gst_message_unref(message);

  gint64 duration = -1;
  if (prerolled) gst_element_query_duration(probe.pipeline, GST_FORMAT_TIME, &duration);
  // NULL joins the streaming threads, so nothing touches the probe after this.
  gst_element_set_state(probe.pipeline, GST_STATE_NULL);
  gst_object_unref(bus);
  gst_object_unref(probe.pipeline);

  if (probe.streams.decodableAudio > 0) {
    result.outcome = prerolled ? ProbeResult::kAudio : ProbeResult::kCannotRender;
  } else if (probe.streams.audio > 0) {
    // An audio stream no installed decoder takes cannot be played.
    result.outcome = ProbeResult::kCannotRender;
  } else {
    // Streams, but none of them audio (a picture, a silent video): there is nothing to hear.
    result.outcome = probe.streams.exposed > 0 ? ProbeResult::kNoAudio : ProbeResult::kCannotRender;
  }
  if (result.outcome == ProbeResult::kAudio && duration >= 0) {
    result.durationMs = NanosecondsToMilliseconds(duration);
  }
  return result;
}

}  // namespace qvmedia
