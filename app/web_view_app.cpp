// The web view in the program: turned on and off by the setting, fed with every chord.
#include <nlohmann/json.hpp>

#include "app/app_state.h"
#include "app/diagnostics.h"
#include "engine/note_names.h"

namespace veltrano {

void SetWebView(AppState& app, bool on) {
  app.choices.webView = on;
  app.webViewInUse = false;
  if (!on) {
    if (app.webView) app.webView->Stop();
    if (app.webView) WriteTrace("web view: stopped");
    app.webView.reset();
    return;
  }
  if (app.webView && app.webView->Running() && app.webView->Port() == app.choices.webViewPort) return;
  app.webView = std::make_unique<WebView>();
  std::string error;
  const platform::net::ListenResult result = app.webView->Start(app.choices.webViewPort, error);
  if (result == platform::net::ListenResult::Listening) {
    WriteTraceFormat(96, "web view: serving http://127.0.0.1:%d/\n", app.choices.webViewPort);
    PublishToWebView(app, CurrentFrame(app));
    return;
  }
  app.webViewInUse = result == platform::net::ListenResult::InUse;
  WriteTraceFormat(error.size() + 96, "web view: port %d %s (%s)\n", app.choices.webViewPort,
                   app.webViewInUse ? "is in use by another program" : "cannot be served", error.c_str());
  app.webView.reset();
}

void PublishToWebView(AppState& app, const ViewFrame& frame) {
  if (!app.webView) return;
  nlohmann::ordered_json state;
  // Without a chord, symbol and name go out as empty strings, so the JSON has the same fields
  // either way.
  const bool named = frame.chord.has_value();
  state["symbol"] = named ? WithMusicSigns(frame.symbol) : "";
  state["numeral"] = WithMusicSigns(frame.numeral);
  state["name"] = named ? frame.nameLine : "";
  nlohmann::ordered_json notes = nlohmann::ordered_json::array();
  for (const SpelledNote& n : frame.spelled)
    notes.push_back({{"name", WithMusicSigns(n.shown)}, {"root", frame.chord && PitchClass(n.note) == frame.chord->rootPc}});
  state["notes"] = std::move(notes);
  state["keys"] = std::vector<int>(frame.notes.begin(), frame.notes.end());
  state["key"] = frame.keyButtonText;
  state["dimmed"] = frame.dimmed;
  // Invalid UTF-8 in a text is written as the replacement character; the library's default handler
  // would throw here.
  app.webView->Publish(state.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

}  // namespace veltrano
