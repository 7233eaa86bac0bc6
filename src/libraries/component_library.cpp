/*
 * Keeps the process-wide table of component libraries and answers name, type and text look-ups
 * over it. Each library owns its definitions through unique_ptr, while the sorted index, the
 * current component and look-up results are plain pointers to them and go stale when a definition
 * is destroyed. A library is registered first, then read, then indexed; adding a definition later
 * does not update the index, so the general look-up also scans the list. Groups form a by-value
 * tree whose parent links are repaired after an insertion, removal or move. The recent list holds
 * names only, resolved again at each use.
 */
#include "libraries/component_library.h"

#include "libraries/component_editor_open.h"
#include "libraries/component_types.h"
#include "libraries/library_files.h"
#include "libraries/library_text.h"
#include "libraries/package.h"
#include "libraries/shape.h"

#include "foundation/paths.h"
#include "foundation/profile.h"
#include "foundation/recent_list.h"
#include "foundation/text_functions.h"

#include <algorithm>

namespace ob7 {

// Not owned. Code that destroys definitions has to reset this pointer first, as
// RemoveComponentLibrary and FreeComponentLibraries do.
ComponentDef* CurrentComponent = nullptr;

namespace {
bool ComponentEditorOpen = false;
}

bool IsComponentEditorOpen() { return ComponentEditorOpen; }
void SetComponentEditorOpen(bool open) { ComponentEditorOpen = open; }

std::array<std::string, 8>& UserPaletteNames()
{
    static std::array<std::string, 8> names;
    return names;
}

// ---- groups ----

ComponentGroup* ComponentGroup::FindByNumber(int n)
{
    if (number == n)
        return this;
    for (auto& c : children)
        if (ComponentGroup* g = c.FindByNumber(n))
            return g;
    return nullptr;
}

// The group itself is tested before its children, so a search from a library's root for
// "Component" gives the root, not a child of that name.
ComponentGroup* ComponentGroup::FindByName(const std::string& wanted)
{
    if (EqualNoCase(name, wanted))
        return this;
    for (auto& c : children)
        if (ComponentGroup* g = c.FindByName(wanted))
            return g;
    return nullptr;
}

// Follows a newline-separated path of names down from `from`. A missing level is added
// (numbered within `numberRoot`'s tree) when numberRoot is given, else the walk gives null.
static ComponentGroup* WalkGroupPath(ComponentGroup* from, const std::string& path, ComponentGroup* numberRoot)
{
    ComponentGroup* g = from;
    size_t start = 0;
    // The comparison is <= so that the last level is still handled when it is empty: an empty path
    // counts as one level with an empty name, and a trailing newline adds another such level.
    while (start <= path.size()) {
        size_t end = path.find('\n', start);
        std::string level = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        ComponentGroup* next = nullptr;
        for (auto& c : g->children)
            if (EqualNoCase(c.name, level)) {
                next = &c;
                break;
            }
        if (!next && numberRoot) {
            // Growing g->children moves only the groups below g, so g stays valid while the walk
            // goes down. The number comes from the whole tree under numberRoot, not just from this
            // branch, which keeps FindByNumber unambiguous.
            next = g->InsertChild(true, -1, numberRoot);
            if (next)
                next->name = level;
        }
        // Reached when a level is missing and may not be added, or when InsertChild refuses
        // because the depth limit is reached. Levels added before that point stay in the tree.
        if (!next)
            return nullptr;
        g = next;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return g;
}

ComponentGroup* ComponentGroup::FindPath(const std::string& path)
{
    return WalkGroupPath(this, path, nullptr);
}

std::string ComponentGroup::GetPath() const
{
    std::string path;
    // Stops at the group without a parent, so the root's name is left out and the root itself
    // gives an empty path. The separator here is a backslash, not the newline that FindPath splits
    // on.
    for (const ComponentGroup* g = this; g && g->parent; g = g->parent)
        path = path.empty() ? g->name : g->name + "\\" + path;
    return path;
}

// Recurses through the whole subtree, because when a group moves to a new address, the parent
// pointers of its own children still hold the old one.
void ComponentGroup::RelinkChildren()
{
    for (auto& c : children) {
        c.parent = this;
        c.RelinkChildren();
    }
}

ComponentGroup* ComponentGroup::InsertChild(bool named, int position, ComponentGroup* root)
{
    // With a root at depth 0, groups exist at depths 1 to 12, and a group at depth 12 takes no
    // children. Callers must handle the null.
    if (depth >= kMaxGroupDepth)
        return nullptr;
    // A negative position, or one past the end, means append.
    if (position < 0 || position > ChildCount())
        position = ChildCount();
    ComponentGroup fresh;
    fresh.depth = static_cast<int16_t>(depth + 1);
    if (named) {
        fresh.name = "New Group";
        // The number is chosen before the new group joins the tree, so its default number 0 is not
        // counted as used. Unnamed groups keep that 0.
        fresh.number = static_cast<int16_t>((root ? root : this)->AssignNumber(nullptr, 0));
    }
    children.insert(children.begin() + position, std::move(fresh));
    // The insertion may have moved every sibling, so all links are renewed before a pointer to the
    // new child is handed out.
    RelinkChildren();
    return &children[position];
}

void ComponentGroup::RemoveChildAt(int n)
{
    if (n < 0 || n >= ChildCount())
        return;
    children.erase(children.begin() + n);
    RelinkChildren();
}

void ComponentGroup::CollectNumbers(std::vector<int>& out) const
{
    out.push_back(number);
    for (const auto& c : children)
        c.CollectNumbers(out);
}

int ComponentGroup::TotalCount() const
{
    int n = count;
    for (const auto& c : children)
        n += c.TotalCount();
    return n;
}

void ComponentGroup::ClearCounts()
{
    count = 0;
    for (auto& c : children)
        c.ClearCounts();
}

// Numbers below start are ignored and gaps are filled: with -1, 0, 1 and 3 in use and start 0, the
// result is 2.
int ComponentGroup::AssignNumber(const ComponentGroup* other, int start) const
{
    std::vector<int> used;
    CollectNumbers(used);
    if (other)
        other->CollectNumbers(used);
    int n = start;
    while (std::find(used.begin(), used.end(), n) != used.end())
        ++n;
    return n;
}

// Finds the name at any depth, but a missing one is added directly under root. Null only when root
// is already at the depth limit.
ComponentGroup* FindOrAddGroup(ComponentGroup& root, const std::string& name)
{
    if (ComponentGroup* g = root.FindByName(name))
        return g;
    ComponentGroup* g = root.InsertChild(true, -1, &root);
    if (g)
        g->name = name;
    return g;
}

// ---- one library ----

ComponentLibrary::ComponentLibrary()
{
    // Position 0 is a valid index entry, so "no name with this letter" has to be -1 rather than
    // the zeros the member starts with.
    firstLetter.fill(-1);
    root.name = "Component";
    // The root takes -1 so that 0 stays free for the first named group.
    root.number = -1;
}

ComponentLibrary::ComponentLibrary(ComponentLibrary&& other) noexcept
{
    *this = std::move(other);
}

ComponentLibrary& ComponentLibrary::operator=(ComponentLibrary&& other) noexcept
{
    components = std::move(other.components);
    fileName = std::move(other.fileName);
    fileNameBeforeEditing = std::move(other.fileNameBeforeEditing);
    // The index can be moved as it is: its pointers refer to heap objects whose addresses do not
    // change when the owning list moves.
    index = std::move(other.index);
    firstLetter = other.firstLetter;
    fileTime = other.fileTime;
    root = std::move(other.root);
    // The first-level groups still name other.root as their parent until this call.
    root.RelinkChildren();
    version = other.version;
    backedByFile = other.backedByFile;
    return *this;
}

// The returned pointer stays valid while the list grows, since only the unique_ptrs move. An index
// built earlier does not contain the new definition until it is rebuilt.
ComponentDef* ComponentLibrary::Add()
{
    MakePendingPackages();
    components.push_back(std::make_unique<ComponentDef>());
    return components.back().get();
}

void ComponentLibrary::FreeIndex()
{
    index.clear();
    firstLetter.fill(-1);
}

// The casts keep the key within 0..255, so a name starting with a byte above 127 cannot give a
// negative array position. An empty name has key 0.
static unsigned char FirstKey(const std::string& name)
{
    return static_cast<unsigned char>(name.empty() ? 0 : ToUpperAscii(static_cast<unsigned char>(name[0])));
}

// FindIndexed searches with CompareNoCase, so an index meant for it must be built with
// caseInsensitive true. A count larger than the list is cut to the list size.
void BuildComponentIndex(ComponentLibrary& library, int count, bool caseInsensitive)
{
    library.FreeIndex();
    size_t n = count < 0 ? library.components.size()
                         : std::min(library.components.size(), static_cast<size_t>(count));
    if (n == 0)
        return;
    for (size_t i = 0; i < n; ++i)
        library.index.push_back(library.components[i].get());
    // The stable sort leaves names that compare equal in their library order.
    std::stable_sort(library.index.begin(), library.index.end(), [&](const ComponentDef* a, const ComponentDef* b) {
        return caseInsensitive ? CompareNoCase(a->name, b->name) < 0
                               : CompareNatural(a->name.c_str(), b->name.c_str()) < 0;
    });
    // Records the first position of each starting letter. For Amp, Battery, buffer, Cap the
    // entries are A = 0, B = 1, C = 3, and all other letters stay -1.
    for (size_t j = 0; j < library.index.size(); ++j) {
        unsigned char c = FirstKey(library.index[j]->name);
        if (library.firstLetter[c] < 0)
            library.firstLetter[c] = static_cast<int32_t>(j);
    }
}

ComponentDef* ComponentLibrary::FindIndexed(const std::string& name) const
{
    if (index.empty() || name.empty())
        return nullptr;
    // The letter table gives only the lower bound; the upper bound is the end of the index. With
    // the names Amp, Battery, buffer, Cap, a search for "BUFFER" starts at lo = 1, hi = 3 and hits
    // at mid = 2.
    int lo = firstLetter[FirstKey(name)];
    if (lo < 0)
        return nullptr;
    int hi = static_cast<int>(index.size()) - 1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        int c = CompareNoCase(name, index[mid]->name);
        // Among names that differ only in case, this may be any one of them, not necessarily the
        // first.
        if (c == 0)
            return index[mid];
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return nullptr;
}

ComponentDef* ComponentLibrary::FindByName(const std::string& name, const ComponentDef* excluded,
                                           bool skipShort) const
{
    auto acceptable = [&](const ComponentDef* d) {
        return d && d != excluded && !(skipShort && d->type == CT_SHORT);
    };
    // An index hit that is excluded or short does not end the search, because another definition
    // of the same name may still qualify in the scans below.
    if (!index.empty()) {
        ComponentDef* d = FindIndexed(name);
        if (acceptable(d))
            return d;
    }
    // The scan runs twice so that a name with the exact spelling wins over an earlier one that
    // differs in case. An acceptable index hit returns before this preference applies.
    for (const auto& d : components)
        if (acceptable(d.get()) && d->name == name)
            return d.get();
    for (const auto& d : components)
        if (acceptable(d.get()) && EqualNoCase(d->name, name))
            return d.get();
    return nullptr;
}

// For "A\nB\nC" with only A present, the cut moves from 5 to 3 to 1; "A" is found and "B\nC" is
// created below it. Null when the path goes deeper than the depth limit.
ComponentGroup* ComponentLibrary::MakeGroupPath(const std::string& path)
{
    // The longest part of the path that exists, then the missing levels below it.
    for (size_t cut = path.size(); cut > 0;) {
        if (ComponentGroup* found = root.FindPath(path.substr(0, cut)))
            return cut == path.size() ? found : WalkGroupPath(found, path.substr(cut + 1), &root);
        const size_t previous = path.rfind('\n', cut - 1);
        cut = previous == std::string::npos ? 0 : previous;
    }
    return WalkGroupPath(&root, path, &root);
}

// ---- the table ----

std::vector<ComponentLibrary>& ComponentLibraryTable()
{
    // Never freed: the libraries live as long as the program, and freeing them one
    // object at a time was a good part of a short run's exit.
    static auto* table = new std::vector<ComponentLibrary>;
    // Libraries are held by value, so adding or removing one can invalidate references to the
    // others. Pointers to their definitions survive a move.
    return *table;
}

int FindComponentLibraryByName(const std::string& path)
{
    auto& table = ComponentLibraryTable();
    for (size_t i = 0; i < table.size(); ++i)
        if (EqualNoCase(table[i].fileName, path))
            return static_cast<int>(i);
    return -1;
}

// A name already registered, in any case, gives its existing position. This only registers the
// library; nothing is read from disk.
int AddComponentLibrary(const std::string& fileName)
{
    int found = FindComponentLibraryByName(fileName);
    if (found >= 0)
        return found;
    MakePendingPackages();
    auto& table = ComponentLibraryTable();
    table.emplace_back();
    table.back().fileName = fileName;
    return static_cast<int>(table.size()) - 1;
}

void RemoveComponentLibrary(int n)
{
    auto& table = ComponentLibraryTable();
    if (n < 0 || n >= static_cast<int>(table.size()))
        return;
    MakePendingPackages();
    ComponentLibrary& lib = table[n];
    // Must happen before the erase, which destroys the definitions. Libraries after n then move
    // down by one, so positions held elsewhere change too.
    for (auto& d : lib.components)
        if (CurrentComponent == d.get())
            CurrentComponent = nullptr;
    table.erase(table.begin() + n);
}

void FreeComponentLibraries()
{
    MakePendingPackages();
    CurrentComponent = nullptr;
    ComponentLibraryTable().clear();
}

int FindOrLoadComponentLibrary(const std::string& fileName)
{
    std::string path = UserFilePath(fileName);
    int found = FindComponentLibraryByName(path);
    if (found >= 0)
        return found;
    int n = AddComponentLibrary(path);
    // A file that does not exist, or whose read fails, still leaves the library registered, and
    // its position is returned. The index is built only after a successful read.
    if (!FindExistingPathNoCase(path).empty()) {
        ComponentLibrary& lib = ComponentLibraryTable()[n];
        if (lib.Read(path, false, nullptr, false) == 0)
            BuildComponentIndex(lib, -1, true);
    }
    return n;
}

int TotalComponentCount()
{
    int n = 0;
    for (auto& lib : ComponentLibraryTable())
        n += static_cast<int>(lib.components.size());
    return n;
}

bool IsLibraryNameInUse(const std::string& name)
{
    for (auto& lib : ComponentLibraryTable())
        if (EqualNoCase(lib.root.name, name))
            return true;
    return false;
}

ComponentLibrary* FindLibraryOfComponent(const ComponentDef* def)
{
    for (auto& lib : ComponentLibraryTable())
        for (auto& d : lib.components)
            if (d.get() == def)
                return &lib;
    return nullptr;
}

// Drops the folder or drive, then replaces a foreign extension: "C:\libs\Parts.old" becomes
// "Parts.cmp" and "Parts" becomes "Parts.cmp". A path ending in a separator gives an empty string.
std::string NormalizeLibraryFileName(const std::string& name)
{
    size_t cut = name.find_last_of("\\/:");
    std::string result = cut == std::string::npos ? name : name.substr(cut + 1);
    if (!result.empty() && !ExtensionIs(result, ".CMP")) {
        size_t dot = result.rfind('.');
        if (dot != std::string::npos)
            result.resize(dot);
        result += ".cmp";
    }
    return result;
}


std::string DefaultLibraryName()
{
    return UserFilePath("Demo.cmp");
}

ComponentDef& MissingComponentPlaceholder()
{
    static ComponentDef placeholder;
    return placeholder;
}

// Resets the placeholder in place, so pointers already given out keep referring to it.
void InitMissingComponentPlaceholder()
{
    ComponentDef& p = MissingComponentPlaceholder();
    p = ComponentDef();
    p.name = kMissingComponentName;
    p.type = CT_BLANK;
    p.shape = &DefaultShape();
    p.shapeName = kDefaultShapeName;
}

ComponentDef* FindComponentByName(const std::string& name, const ComponentDef* excluded, bool skipShort)
{
    if (name.empty())
        return nullptr;
    ComponentDef* placeholder = &MissingComponentPlaceholder();
    // The reserved name is answered before any library is asked, unless the placeholder itself is
    // the one excluded.
    if (excluded != placeholder && EqualNoCase(name, kMissingComponentName))
        return placeholder;
    for (auto& lib : ComponentLibraryTable())
        if (ComponentDef* d = lib.FindByName(name, excluded, skipShort))
            return d;
    return nullptr;
}

// Sees only libraries that have an index; definitions added after the index was built are found by
// FindComponentByName instead.
ComponentDef* FindComponentIndexed(const std::string& name)
{
    if (name.empty())
        return nullptr;
    if (EqualNoCase(name, kMissingComponentName))
        return &MissingComponentPlaceholder();
    for (auto& lib : ComponentLibraryTable())
        if (ComponentDef* d = lib.FindIndexed(name))
            return d;
    return nullptr;
}

ComponentDef* FindComponentByType(int type)
{
    for (auto& lib : ComponentLibraryTable())
        for (auto& d : lib.components)
            if (d->type == type)
                return d.get();
    return nullptr;
}

std::vector<ComponentDef*> SearchComponents(const std::string& textIn, ComponentSearchField field,
                                            bool fromStart)
{
    std::string text = textIn;
    size_t a = text.find_first_not_of(' ');
    // For "  cap " the first kept position is 2 and the last is 4, so 3 characters remain. Text
    // made only of spaces becomes empty.
    text = a == std::string::npos ? std::string() : text.substr(a, text.find_last_not_of(' ') - a + 1);
    auto matches = [&](const std::string& value) {
        if (value.empty())
            return false;
        // WildcardMatchNoCase reports a match with 0, unlike the pointer test below.
        if (fromStart)
            return WildcardMatchNoCase(text.c_str(), value.c_str()) == 0;
        return StrFindNoCase(value.c_str(), text.c_str()) != nullptr;
    };
    std::vector<ComponentDef*> found;
    for (auto& lib : ComponentLibraryTable()) {
        for (auto& d : lib.components) {
            if (d->name.empty() || d->type == CT_SHORT)
                continue;
            // The automatic macro shape is recognised by its address and searched under its fixed
            // name, not under the stored shapeName.
            std::string shape = d->shape == AutoMacroShape ? std::string(kAutoMacroName) : d->shapeName;
            std::string definition = IsValidComponentType(d->type) ? ComponentTypeTable[d->type].definitionName : "";
            // The order must follow ComponentSearchField, because the loop compares the field's
            // value with the array position.
            const std::string* fields[4] = {&d->name, &shape, &definition, &d->memo};
            for (int f = 0; f < 4; ++f) {
                if ((field == f || field == CSF_ALL) && matches(*fields[f])) {
                    found.push_back(d.get());
                    // Stops at the first matching field, so CSF_ALL lists a component once even if
                    // its name and memo both match.
                    break;
                }
            }
        }
    }
    return found;
}

void ClearComponentWrittenMarks()
{
    for (auto& lib : ComponentLibraryTable())
        for (auto& d : lib.components)
            d->mask &= ~CM_WRITTEN;
}

void ClearComponentTags()
{
    for (auto& lib : ComponentLibraryTable())
        for (auto& d : lib.components)
            d->tag = 0;
}

void ClearImportMarks()
{
    for (auto& lib : ComponentLibraryTable())
        for (auto& d : lib.components)
            d->importMark = 0;
    // The placeholder belongs to no library, so the loop above does not reach it.
    MissingComponentPlaceholder().importMark = 0;
}

// ---- recent components ----

static CRecentList& RecentComponents()
{
    static CRecentList list(10, "COMPONENT_");
    return list;
}

static bool recentFrozen = false;

void SetRecentComponentsFrozen(bool frozen)
{
    recentFrozen = frozen;
}

void AddRecentComponent(const std::string& name)
{
    if (recentFrozen)
        return;
    RecentComponents().AddToTop(name.c_str());
}

void ClearRecentComponents()
{
    // Every name becomes empty; the list keeps its ten entries.
    RecentComponents().Init(10, "COMPONENT_", nullptr, true);
}

int RecentComponentCount()
{
    return RecentComponents().Count();
}

const std::string& RecentComponentName(int i)
{
    return RecentComponents().Name(i);
}

ComponentDef* OnRecentComponent(int i)
{
    // An entry inside the count can still be empty, since clearing the list blanks the names but
    // keeps the entries.
    if (i < 0 || i >= RecentComponentCount() || RecentComponentName(i).empty())
        return nullptr;
    // Short components are skipped. If the name is no longer found, the current component stays as
    // it was.
    ComponentDef* d = FindComponentByName(RecentComponentName(i), nullptr, true);
    if (d)
        CurrentComponent = d;
    return d;
}

int SerializeRecentComponents(Profile& profile)
{
    return RecentComponents().Serialize(profile);
}

// Reads to the end of the section and drops the entries, returning the profile's error code.
static int SkipSection(Profile& profile)
{
    std::string entry;
    while (profile.NextEntry(entry)) {
    }
    return profile.error;
}

int LibraryFilesSection(Profile& profile)
{
    // Other modes return at once, leaving both the section and the library table untouched.
    if (profile.mode != 2)
        return 0;
    int code = SkipSection(profile);
    // Registered whatever code the skipping gave; the call does nothing if the library is already
    // in the table.
    AddComponentLibrary(DefaultLibraryName());
    return code;
}

int ShapeFilesSection(Profile& profile)
{
    if (profile.mode != 2)
        return 0;
    int code = SkipSection(profile);
    AddShapeLibrary(DefaultShapeLibraryPath());
    return code;
}

// Depends on the libraries being loaded, because each choice is looked up among their definitions.
// The last fallback looks only at the first library, so the result is null if that one is empty
// and nothing else matched.
void InitCurrentComponent()
{
    CurrentComponent = nullptr;
    if (RecentComponentCount() > 0 && !RecentComponentName(0).empty())
        CurrentComponent = FindComponentByName(RecentComponentName(0), nullptr, false);
    if (!CurrentComponent && !ComponentLibraryTable().empty()) {
        CurrentComponent = FindComponentByName("RESISTOR", nullptr, false);
        auto& first = ComponentLibraryTable().front();
        if (!CurrentComponent && !first.components.empty())
            CurrentComponent = first.components.front().get();
    }
}

}  // namespace ob7
