// The umbrella library `corvala` is the union of the kit's module objects; this
// translation unit only gives the archive a member of its own.
namespace lumo {
extern const char kKitName[];
const char kKitName[] = "corvala";
}  // namespace lumo
