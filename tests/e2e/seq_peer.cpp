// An ALSA sequencer client for the tests: makes ports with chosen capabilities and types
// and runs a script of commands from a file, one per line (names in double quotes when
// they hold spaces):
//   port NAME [read] [plainread] [write] [noexport] [endpoint] [inactive] [generic|synth|app|untyped]
//   delete NAME | subscribe NAME CLIENT PORT | unsubscribe NAME CLIENT PORT
//   direct NAME CLIENT PORT    (later sends from NAME go to that port, not to subscribers)
//   send NAME B1 [B2 ...]      (hex bytes of one message, a SysEx too)
//   flood NAME COUNT           (note on/off pairs, never waiting)
//   listen NAME FILE           (once: a port of a second client, CLIENT-in, that writes
//                              each message it gets to FILE, a line of hex bytes each)
//   from NAME CLIENT PORT      (connects that port to the listening port NAME)
//   ping NAME FILE B1 [B2 ...] (sends the message every 100 ms until FILE holds its line)
//   wait CLIENT PORT | linked NAME | await FILE | sleep MS | hold | die (SIGKILL itself)
// CLIENT and PORT are names as `aconnect -l` shows them. Usage: seq_peer CLIENT SCRIPT
#include <alsa/asoundlib.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

snd_seq_t* gSeq = nullptr;
snd_seq_t* gListenSeq = nullptr;  // the second client, for listening ports
struct Port {
  int number = -1;
  snd_seq_addr_t direct{};  // client 0 (System) means: to the subscribers
};
std::map<std::string, Port> gPorts;

std::string Trim(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The address of port `port` of client `client`, both by name; false when not there.
bool Find(const std::string& client, const std::string& port, snd_seq_addr_t& address) {
  snd_seq_client_info_t* c;
  snd_seq_port_info_t* p;
  snd_seq_client_info_alloca(&c);
  snd_seq_port_info_alloca(&p);
  snd_seq_client_info_set_client(c, -1);
  while (snd_seq_query_next_client(gSeq, c) >= 0) {
    if (Trim(snd_seq_client_info_get_name(c)) != client) continue;
    snd_seq_port_info_set_client(p, snd_seq_client_info_get_client(c));
    snd_seq_port_info_set_port(p, -1);
    while (snd_seq_query_next_port(gSeq, p) >= 0) {
      if (Trim(snd_seq_port_info_get_name(p)) != port) continue;
      address = *snd_seq_port_info_get_addr(p);
      return true;
    }
  }
  return false;
}

// Polls `condition` until it holds or `seconds` have passed (a deadline: in a slow VM each
// poll can take long).
template <typename Condition>
bool Until(int seconds, Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

bool WaitFind(const std::string& client, const std::string& port, snd_seq_addr_t& address) {
  if (Until(30, [&] { return Find(client, port, address); })) return true;
  std::fprintf(stderr, "seq_peer: no port %s:%s\n", client.c_str(), port.c_str());
  return false;
}

void Output(const Port& port, snd_seq_event_t& ev) {
  snd_seq_ev_set_source(&ev, static_cast<unsigned char>(port.number));
  if (port.direct.client != 0) snd_seq_ev_set_dest(&ev, port.direct.client, port.direct.port);
  else snd_seq_ev_set_subs(&ev);
  snd_seq_ev_set_direct(&ev);
  snd_seq_event_output_direct(gSeq, &ev);
}

bool Linked(int port) {
  snd_seq_query_subscribe_t* query;
  snd_seq_query_subscribe_alloca(&query);
  const snd_seq_addr_t root{static_cast<unsigned char>(snd_seq_client_id(gSeq)), static_cast<unsigned char>(port)};
  snd_seq_query_subscribe_set_root(query, &root);
  snd_seq_query_subscribe_set_type(query, SND_SEQ_QUERY_SUBS_READ);
  snd_seq_query_subscribe_set_index(query, 0);
  return snd_seq_query_port_subscribers(gSeq, query) >= 0;
}

// Writes every message the listening client gets to `file`, a line of hex bytes each.
void Listen(std::FILE* file) {
  snd_midi_event_t* decoder = nullptr;
  snd_midi_event_new(1024, &decoder);
  snd_midi_event_no_status(decoder, 1);  // every message with its status byte
  while (true) {
    snd_seq_event_t* ev = nullptr;
    if (snd_seq_event_input(gListenSeq, &ev) < 0 || ev == nullptr) continue;
    unsigned char bytes[1024];
    const long size = snd_midi_event_decode(decoder, bytes, sizeof bytes, ev);
    if (size <= 0) continue;
    std::string line;
    char hex[4];
    for (long i = 0; i < size; ++i) {
      std::snprintf(hex, sizeof hex, i == 0 ? "%02x" : " %02x", bytes[i]);
      line += hex;
    }
    std::fprintf(file, "%s\n", line.c_str());
    std::fflush(file);
  }
}

// The hex bytes that follow on the line.
std::vector<unsigned char> ReadBytes(std::istringstream& in) {
  std::vector<unsigned char> bytes;
  unsigned value;
  while (in >> std::hex >> value) bytes.push_back(static_cast<unsigned char>(value));
  return bytes;
}

void Send(snd_midi_event_t* encoder, const Port& port, const std::vector<unsigned char>& bytes) {
  snd_seq_event_t ev;
  snd_seq_ev_clear(&ev);
  snd_midi_event_reset_encode(encoder);
  if (snd_midi_event_encode(encoder, bytes.data(), static_cast<long>(bytes.size()), &ev) > 0 && ev.type != SND_SEQ_EVENT_NONE)
    Output(port, ev);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: seq_peer CLIENT SCRIPT\n");
    return 2;
  }
  if (snd_seq_open(&gSeq, "default", SND_SEQ_OPEN_DUPLEX, 0) < 0) {
    std::perror("seq_peer: snd_seq_open");
    return 1;
  }
  snd_seq_set_client_name(gSeq, argv[1]);
  snd_midi_event_t* encoder = nullptr;
  snd_midi_event_new(256, &encoder);
  std::ifstream script(argv[2]);
  std::string line;
  while (std::getline(script, line)) {
    std::istringstream in(line);
    std::string command, name;
    in >> command;
    if (command == "port") {
      in >> std::quoted(name);
      unsigned caps = 0, type = SND_SEQ_PORT_TYPE_MIDI_GENERIC;
      std::string word;
      while (in >> word) {
        if (word == "read") caps |= SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
        else if (word == "plainread") caps |= SND_SEQ_PORT_CAP_READ;
        else if (word == "write") caps |= SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
        else if (word == "noexport") caps |= SND_SEQ_PORT_CAP_NO_EXPORT;
        else if (word == "endpoint") caps |= 1u << 9;  // SND_SEQ_PORT_CAP_UMP_ENDPOINT
        else if (word == "inactive") caps |= 1u << 8;  // SND_SEQ_PORT_CAP_INACTIVE
        else if (word == "generic") type = SND_SEQ_PORT_TYPE_MIDI_GENERIC;
        else if (word == "synth") type = SND_SEQ_PORT_TYPE_SYNTH;
        else if (word == "app") type = SND_SEQ_PORT_TYPE_APPLICATION;
        else if (word == "untyped") type = 0;
      }
      const int number = snd_seq_create_simple_port(gSeq, name.c_str(), caps, type);
      if (number < 0) std::fprintf(stderr, "seq_peer: port %s: %s\n", name.c_str(), snd_strerror(number));
      gPorts[name].number = number;
    } else if (command == "delete") {
      in >> std::quoted(name);
      snd_seq_delete_simple_port(gSeq, gPorts[name].number);
      gPorts.erase(name);
    } else if (command == "subscribe" || command == "unsubscribe" || command == "direct" || command == "wait") {
      std::string client, port;
      if (command != "wait") in >> std::quoted(name);
      in >> std::quoted(client) >> std::quoted(port);
      snd_seq_addr_t to{};
      if (!WaitFind(client, port, to) || command == "wait") continue;
      if (command == "subscribe") snd_seq_connect_to(gSeq, gPorts[name].number, to.client, to.port);
      else if (command == "unsubscribe") snd_seq_disconnect_to(gSeq, gPorts[name].number, to.client, to.port);
      else gPorts[name].direct = to;
    } else if (command == "send") {
      in >> std::quoted(name);
      Send(encoder, gPorts[name], ReadBytes(in));
    } else if (command == "ping") {
      std::string path;
      in >> std::quoted(name) >> std::quoted(path);
      const std::vector<unsigned char> bytes = ReadBytes(in);
      std::string wanted;
      char hex[4];
      for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(hex, sizeof hex, i == 0 ? "%02x" : " %02x", bytes[i]);
        wanted += hex;
      }
      Until(60, [&] {
        std::ifstream heard(path);
        for (std::string got; std::getline(heard, got);)
          if (got == wanted) return true;
        Send(encoder, gPorts[name], bytes);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return false;
      });
    } else if (command == "listen") {
      std::string path;
      in >> std::quoted(name) >> std::quoted(path);
      if (gListenSeq != nullptr || snd_seq_open(&gListenSeq, "default", SND_SEQ_OPEN_INPUT, 0) < 0) {
        std::fprintf(stderr, "seq_peer: one listening port, and only with a sequencer\n");
        return 1;
      }
      snd_seq_set_client_name(gListenSeq, (std::string(argv[1]) + "-in").c_str());
      const int number = snd_seq_create_simple_port(gListenSeq, name.c_str(), SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                                    SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
      gPorts[name].number = number;
      std::FILE* file = std::fopen(path.c_str(), "a");
      if (number < 0 || file == nullptr) {
        std::fprintf(stderr, "seq_peer: no listening port %s\n", name.c_str());
        return 1;
      }
      std::thread(Listen, file).detach();
    } else if (command == "from") {
      std::string client, port;
      in >> std::quoted(name) >> std::quoted(client) >> std::quoted(port);
      snd_seq_addr_t source{};
      if (WaitFind(client, port, source)) snd_seq_connect_from(gListenSeq, gPorts[name].number, source.client, source.port);
    } else if (command == "flood") {
      int count = 0;
      in >> std::quoted(name) >> count;
      for (int i = 0; i < count; ++i) {
        snd_seq_event_t ev;
        snd_seq_ev_clear(&ev);
        const unsigned char note = static_cast<unsigned char>(36 + i % 24);
        snd_seq_ev_set_noteon(&ev, 0, note, 100);
        Output(gPorts[name], ev);
        snd_seq_ev_clear(&ev);
        snd_seq_ev_set_noteoff(&ev, 0, note, 0);
        Output(gPorts[name], ev);
      }
    } else if (command == "linked") {
      in >> std::quoted(name);
      const int number = gPorts[name].number;
      Until(30, [&] { return Linked(number); });
    } else if (command == "await") {
      std::string path;
      in >> std::quoted(path);
      Until(60, [&] { return access(path.c_str(), F_OK) == 0; });
    } else if (command == "sleep") {
      int ms = 0;
      in >> ms;
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    } else if (command == "hold") {
      while (true) std::this_thread::sleep_for(std::chrono::seconds(1));
    } else if (command == "die") {
      kill(getpid(), SIGKILL);
    }
  }
  snd_midi_event_free(encoder);
  snd_seq_close(gSeq);
  return 0;
}
