// tarvo module config show|write: the control panel's configuration file as JSON and back. Texts
// are the file's bytes, one character per byte (U+0000 to U+00FF); a name or inquiry name shows
// without the zero bytes that pad its field, and gets them back when written.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "cli/exit_codes.h"
#include "cli/module_command.h"
#include "platform/atomic_file.h"
#include "proto/bd_address.h"
#include "proto/hex_text.h"
#include "smart/ui/config_file_format.h"
#include "vezazodir/main/latin1_text.h"

namespace tarvo::cli {
namespace {

using Json = nlohmann::ordered_json;
using smart::PanelConfiguration;

// ---- to JSON ----

std::string AddressText(const proto::BdAddress& a) {
  return fmt::format("{:02x}:{:02x}:{:02x}:{:02x}:{:02x}:{:02x}", a[5], a[4], a[3], a[2], a[1],
                     a[0]);
}

std::string Latin1Text(std::span<const uint8_t> bytes) {
  std::string text;
  for (const uint8_t byte : bytes) text += vezazodir::Latin1Char(byte);
  return text;
}

std::span<const uint8_t> WithoutPadding(std::span<const uint8_t> bytes) {
  while (!bytes.empty() && bytes.back() == 0) bytes = bytes.first(bytes.size() - 1);
  return bytes;
}

Json EntryJson(const smart::ConfigInquiryEntry& e) {
  const auto& c = e.class_of_device;
  return Json{{"address", AddressText(e.address)},
              {"class_of_device", fmt::format("{:02x}{:02x}{:02x}", c[2], c[1], c[0])},
              {"name", Latin1Text(WithoutPadding(e.name))},
              {"name_length", e.name_length}};
}

Json ToJson(const PanelConfiguration& c) {
  Json out;
  out["link_records"] = Json::array();
  for (const auto& record : c.link_records) {
    out["link_records"].push_back(
        Json{{"address", AddressText(record.address)}, {"remote_port", record.remote_port}});
  }
  // Entries past the device count are what an earlier, longer inquiry left; the file keeps them,
  // so they are shown (up to the last one that holds anything) to be written back alike.
  std::size_t used = c.inquiry.size();
  while (used > c.device_count && c.inquiry[used - 1] == smart::ConfigInquiryEntry{}) --used;
  out["inquiry"] = Json::array();
  out["inquiry_unused"] = Json::array();
  for (std::size_t i = 0; i < used; ++i) {
    out[i < c.device_count ? "inquiry" : "inquiry_unused"].push_back(EntryJson(c.inquiry[i]));
  }
  out["device_count"] = c.device_count;
  const smart::ServiceFlags& s = c.services;
  out["services"] = Json{{"spp", s.spp},         {"dun_gw", s.dun_gw},   {"voice_gw", s.voice_gw},
                         {"headset", s.headset}, {"record4", s.record4}, {"record5", s.record5}};
  out["class_of_device_choice"] = c.class_of_device_choice;
  out["scan_mode_choice"] = c.scan_mode_choice;
  out["force_master"] = c.force_master;
  out["modem_port"] = c.modem_port;
  out["patch_path"] = Latin1Text(
      std::span(reinterpret_cast<const uint8_t*>(c.patch_path.data()), c.patch_path.size()));
  out["local_address"] = AddressText(c.local_address);
  out["local_name"] =
      Latin1Text(WithoutPadding(std::span(c.local_name).first(c.local_name_length)));
  out["local_name_length"] = c.local_name_length;
  out["pin"] = Latin1Text(std::span(c.pin).first(c.pin_length));
  out["nvs"] = proto::FormatHexPairs(c.nvs);
  return out;
}

// ---- from JSON ----

[[noreturn]] void Bad(const std::string& key, const std::string& why) {
  throw UsageError{key + ": " + why};
}

/// The object at `key`, with every member name checked against `known`.
const Json& Object(const Json& value, const std::string& key, std::set<std::string> known) {
  if (!value.is_object()) Bad(key, "not an object");
  for (const auto& [name, member] : value.items()) {
    if (!known.contains(name)) Bad(key.empty() ? name : key + "." + name, "unknown key");
  }
  return value;
}

const Json* Member(const Json& object, const char* name) {
  const auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

std::string Path(const std::string& parent, const std::string& name) {
  return parent.empty() ? name : parent + "." + name;
}

long long Integer(const Json& value, const std::string& key, long long min, long long max) {
  if (!value.is_number_integer()) Bad(key, "not a whole number");
  const auto number = value.get<long long>();
  if (number < min || number > max) Bad(key, fmt::format("not in {} to {}", min, max));
  return number;
}

bool Boolean(const Json& value, const std::string& key) {
  if (!value.is_boolean()) Bad(key, "not true or false");
  return value.get<bool>();
}

std::vector<uint8_t> Latin1(const Json& value, const std::string& key, std::size_t max) {
  if (!value.is_string()) Bad(key, "not a text");
  const auto& text = value.get_ref<const std::string&>();
  const std::vector<uint8_t> bytes = vezazodir::Latin1Bytes(text);
  if (Latin1Text(bytes) != text) Bad(key, "holds a character above U+00FF");
  if (bytes.size() > max) Bad(key, fmt::format("longer than {} bytes", max));
  return bytes;
}

proto::BdAddress Address(const Json& value, const std::string& key) {
  const auto address =
      value.is_string() ? proto::ParseBdAddress(value.get<std::string>()) : std::nullopt;
  if (!address) Bad(key, "not an address like 00:1a:7d:da:71:13");
  return *address;
}

std::array<uint8_t, 3> ClassOfDevice(const Json& value, const std::string& key) {
  const std::string text = value.is_string() ? value.get<std::string>() : "";
  std::array<uint8_t, 3> bytes{};
  const auto parsed = text.size() == 6 ? proto::ParseHexPairs(text) : std::nullopt;
  if (!parsed || parsed->size() != 3) Bad(key, "not six hex digits");
  std::reverse_copy(parsed->begin(), parsed->end(), bytes.begin());
  return bytes;
}

template <std::size_t N>
void PaddedBytes(std::array<uint8_t, N>& into, const std::vector<uint8_t>& bytes) {
  into.fill(0);
  std::copy(bytes.begin(), bytes.end(), into.begin());
}

smart::ConfigInquiryEntry EntryFromJson(const Json& value, const std::string& key) {
  Object(value, key, {"address", "class_of_device", "name", "name_length"});
  smart::ConfigInquiryEntry entry;
  if (const Json* v = Member(value, "address")) entry.address = Address(*v, key + ".address");
  if (const Json* v = Member(value, "class_of_device"))
    entry.class_of_device = ClassOfDevice(*v, key + ".class_of_device");
  if (const Json* v = Member(value, "name"))
    PaddedBytes(entry.name, Latin1(*v, key + ".name", smart::kInquiryNameSize));
  if (const Json* v = Member(value, "name_length"))
    entry.name_length = static_cast<uint8_t>(Integer(*v, key + ".name_length", 0, 255));
  return entry;
}

/// Appends the entries of the array at `name`, returning how many there were.
std::size_t AddEntries(const Json& root, const char* name, PanelConfiguration& c, std::size_t at) {
  const Json* list = Member(root, name);
  if (list == nullptr) return 0;
  if (!list->is_array()) Bad(name, "not a list");
  if (at + list->size() > smart::kInquiryCapacity)
    Bad(name, fmt::format("more than {} inquiry entries", smart::kInquiryCapacity));
  for (std::size_t i = 0; i < list->size(); ++i) {
    c.inquiry[at + i] = EntryFromJson((*list)[i], fmt::format("{}[{}]", name, i));
  }
  return list->size();
}

PanelConfiguration FromJson(const Json& root) {
  Object(root, "",
         {"link_records", "inquiry", "inquiry_unused", "device_count", "services",
          "class_of_device_choice", "scan_mode_choice", "force_master", "modem_port", "patch_path",
          "local_address", "local_name", "local_name_length", "pin", "nvs"});
  PanelConfiguration c;
  if (const Json* records = Member(root, "link_records")) {
    if (!records->is_array() || records->size() != c.link_records.size())
      Bad("link_records", "not a list of 4 records");
    for (std::size_t i = 0; i < c.link_records.size(); ++i) {
      const std::string key = fmt::format("link_records[{}]", i);
      const Json& record = Object((*records)[i], key, {"address", "remote_port"});
      if (const Json* v = Member(record, "address"))
        c.link_records[i].address = Address(*v, key + ".address");
      if (const Json* v = Member(record, "remote_port"))
        c.link_records[i].remote_port =
            static_cast<uint8_t>(Integer(*v, key + ".remote_port", 0, 255));
    }
  }
  const std::size_t used = AddEntries(root, "inquiry", c, 0);
  AddEntries(root, "inquiry_unused", c, used);
  c.device_count = static_cast<uint8_t>(used);
  if (const Json* v = Member(root, "device_count")) {
    c.device_count = static_cast<uint8_t>(
        Integer(*v, "device_count", 0, static_cast<long long>(smart::kInquiryCapacity)));
    if (Member(root, "inquiry") != nullptr && c.device_count != used)
      Bad("device_count", fmt::format("is not the {} entries of inquiry", used));
  }
  if (const Json* v = Member(root, "services")) {
    const Json& services =
        Object(*v, "services", {"spp", "dun_gw", "voice_gw", "headset", "record4", "record5"});
    smart::ServiceFlags& s = c.services;
    for (auto [name, flag] : {std::pair{"spp", &s.spp},
                              {"dun_gw", &s.dun_gw},
                              {"voice_gw", &s.voice_gw},
                              {"headset", &s.headset},
                              {"record4", &s.record4},
                              {"record5", &s.record5}}) {
      if (const Json* f = Member(services, name)) *flag = Boolean(*f, Path("services", name));
    }
  }
  if (const Json* v = Member(root, "class_of_device_choice"))
    c.class_of_device_choice = static_cast<int>(
        Integer(*v, "class_of_device_choice", -1, smart::kClassOfDeviceChoices - 1));
  if (const Json* v = Member(root, "scan_mode_choice"))
    c.scan_mode_choice =
        static_cast<int>(Integer(*v, "scan_mode_choice", -1, smart::kScanModeChoices - 1));
  if (const Json* v = Member(root, "force_master")) c.force_master = Boolean(*v, "force_master");
  if (const Json* v = Member(root, "modem_port"))
    c.modem_port = static_cast<uint8_t>(Integer(*v, "modem_port", 0, 255));
  if (const Json* v = Member(root, "patch_path")) {
    const auto bytes = Latin1(*v, "patch_path", UINT32_MAX);
    c.patch_path.assign(bytes.begin(), bytes.end());
  }
  if (const Json* v = Member(root, "local_address")) c.local_address = Address(*v, "local_address");
  std::vector<uint8_t> name;
  if (const Json* v = Member(root, "local_name")) {
    name = Latin1(*v, "local_name", smart::kLocalNameSize - 1);
    // As "Set Name" stores it: the characters and their zero.
    c.local_name_length = static_cast<uint8_t>(name.size() + 1);
  }
  if (const Json* v = Member(root, "local_name_length")) {
    c.local_name_length = static_cast<uint8_t>(
        Integer(*v, "local_name_length", 0, static_cast<long long>(smart::kLocalNameSize)));
    if (name.size() > c.local_name_length) Bad("local_name_length", "is shorter than local_name");
  }
  PaddedBytes(c.local_name, name);
  if (const Json* v = Member(root, "pin")) {
    const auto pin = Latin1(*v, "pin", smart::kPinSize);
    PaddedBytes(c.pin, pin);
    c.pin_length = static_cast<uint8_t>(pin.size());
  }
  if (const Json* v = Member(root, "nvs")) {
    const auto bytes = v->is_string() ? proto::ParseHexPairs(v->get<std::string>()) : std::nullopt;
    if (!bytes || bytes->size() != smart::kNvsImageSize)
      Bad("nvs", fmt::format("not {} bytes as hex pairs", smart::kNvsImageSize));
    std::copy(bytes->begin(), bytes->end(), c.nvs.begin());
  }
  return c;
}

// ---- commands ----

bool ReadFile(const std::string& name, std::string& text) {
  if (name == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    return true;
  }
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

struct ConfigOptions {
  std::string file;
  std::string json;
};

int RunShow(const ConfigOptions& options) {
  std::string text;
  if (!ReadFile(options.file, text)) {
    std::fprintf(stderr, "tarvo module config show: cannot read %s: %s\n", options.file.c_str(),
                 std::strerror(errno));
    return kExitFailure;
  }
  PanelConfiguration config;
  const smart::ConfigReadResult read = smart::ReadConfiguration(
      std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), config);
  std::printf("%s\n", ToJson(config).dump(2).c_str());
  if (read.complete) return kExitOk;
  std::fprintf(stderr,
               "tarvo module config show: %s ends before the %s; the fields from there on show "
               "the panel's start values\n",
               options.file.c_str(), read.missing_field.c_str());
  return kExitFailure;
}

int RunWrite(const ConfigOptions& options) {
  std::string text;
  if (!ReadFile(options.json, text)) {
    std::fprintf(stderr, "tarvo module config write: cannot read %s: %s\n", options.json.c_str(),
                 std::strerror(errno));
    return kExitFailure;
  }
  Json root;
  try {
    root = Json::parse(text);
  } catch (const Json::parse_error& e) {
    throw UsageError{options.json + ": not JSON: " + e.what()};
  }
  const auto bytes = smart::EncodeConfiguration(FromJson(root));
  const auto status = platform::WriteFileAtomically(
      options.file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (status.ok()) return kExitOk;
  std::fprintf(stderr, "tarvo module config write: %s\n", status.message.c_str());
  return kExitFailure;
}

}  // namespace

void AddModuleConfigCommands(CLI::App& module, int& result) {
  CLI::App* config = module.add_subcommand(
      "config", "The control panel's configuration file (TVSmartconfig.cfg).");
  config->require_subcommand(1);

  auto show_options = std::make_shared<ConfigOptions>();
  CLI::App* show = config->add_subcommand(
      "show", "Print a configuration file as JSON, the way the panel loads it.");
  show->add_option("FILE", show_options->file, "configuration file; - for stdin")->required();
  show->callback([show_options, &result] { result = RunShow(*show_options); });

  auto write_options = std::make_shared<ConfigOptions>();
  CLI::App* write = config->add_subcommand(
      "write",
      "Write a configuration file from JSON as `show` prints it; a key left out takes the panel's "
      "start value.");
  write->add_option("JSON", write_options->json, "JSON file; - for stdin")->required();
  write->add_option("FILE", write_options->file, "configuration file to write")->required();
  write->callback([write_options, &result] { result = RunWrite(*write_options); });
}

}  // namespace tarvo::cli
