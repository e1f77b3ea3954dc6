// A protobuf compiler plugin that the build runs beside --cpp_out: it writes
// into every generated MergeFrom(const T& from), at the compiler's insertion
// point, a check that stops the process when `from` is the message itself.
//
// The generated code has such a check only where NDEBUG is not defined;
// merging a message into itself reads the repeated fields it is appending
// to, which is a use after free in the shipped build. The inserted check is
// the runtime's own fatal check, so every build reports
// "CHECK failed: false: <generated file>:<line>" and ends the process, also
// where the caller catches exceptions.
//
//   protoc --cpp_out=OUT --plugin=protoc-gen-merge_check=PLUGIN
//          --merge_check_out=OUT schema.proto
//
// The plugin must run after the C++ generator, into the same folder; protoc
// fails when a generated file lacks the insertion point, so a compiler
// release that drops it cannot go unnoticed.
#include <google/protobuf/compiler/code_generator.h>
#include <google/protobuf/compiler/plugin.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/io/printer.h>
#include <google/protobuf/io/zero_copy_stream.h>

#include <memory>
#include <string>

namespace {

using google::protobuf::Descriptor;
using google::protobuf::FileDescriptor;
using google::protobuf::compiler::CodeGenerator;
using google::protobuf::compiler::GeneratorContext;

// The runtime's fatal check logs its message and then throws; raised inside
// a noexcept function, the throw ends the process, so no handler of the
// caller can carry on with the message half merged.
constexpr char kSelfMergeCheck[] =
    "if (&from == this) {\n"
    "  []() noexcept {\n"
    "    GOOGLE_CHECK(false) << __FILE__ << \":\" << __LINE__;\n"
    "  }();\n"
    "}\n";

void InsertCheck(const std::string& generated_file, const Descriptor& message,
                 GeneratorContext* context) {
  const std::unique_ptr<google::protobuf::io::ZeroCopyOutputStream> out(
      context->OpenForInsert(
          generated_file,
          "class_specific_merge_from_start:" + message.full_name()));
  google::protobuf::io::Printer printer(out.get(), '$');
  printer.PrintRaw(kSelfMergeCheck);
  for (int i = 0; i < message.nested_type_count(); ++i) {
    InsertCheck(generated_file, *message.nested_type(i), context);
  }
}

class MergeCheckGenerator : public CodeGenerator {
 public:
  bool Generate(const FileDescriptor* file, const std::string& /*parameter*/,
                GeneratorContext* context,
                std::string* /*error*/) const override {
    std::string base = file->name();
    const std::string kSuffix = ".proto";
    if (base.size() > kSuffix.size() &&
        base.compare(base.size() - kSuffix.size(), kSuffix.size(), kSuffix) ==
            0) {
      base.resize(base.size() - kSuffix.size());
    }
    for (int i = 0; i < file->message_type_count(); ++i) {
      InsertCheck(base + ".pb.cc", *file->message_type(i), context);
    }
    return true;
  }
};

}  // namespace

int main(int argc, char* argv[]) {
  const MergeCheckGenerator generator;
  return google::protobuf::compiler::PluginMain(argc, argv, &generator);
}
