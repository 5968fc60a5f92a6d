// Movie views: the variable store and arrays, invokes, the movie's calls to the host, advancing,
// events and hit tests, the viewport and display.
#include "platform/flash/KitInternal.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace
{
// The trace is read by tests that sign in with real-looking accounts, so what a movie hands to or
// reads from a member named as a password ("Login.Password", "Password2") is written as
// "(hidden)", as a password field shows no text.
constexpr const char* kViewHiddenText = "(hidden)";

// Looks only at the part after the last dot and compares its start without regard to case:
// "Login.Password2" is cut to "Password2", which matches, while "Pass" is too short to.
bool ViewNamesPassword(std::string_view word)
{
    const size_t dot = word.rfind('.');
    const std::string_view last = dot == std::string_view::npos ? word : word.substr(dot + 1);
    constexpr std::string_view password = "password";
    if (last.size() < password.size())
        return false;
    // tolower is defined only for unsigned char values and EOF, hence the cast before it.
    for (size_t i = 0; i < password.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(last[i])) != password[i])
            return false;
    return true;
}

// True when an argument named a password member: the arguments after it, and the answer, are
// hidden.
bool ViewAppendArgs(KitString& out, const KitStoredValue* args, size_t count)
{
    out.push_back('(');
    bool hidden = false;
    for (size_t i = 0; i < count; ++i)
    {
        if (i)
            out.append(", ");
        if (hidden)
        {
            out.append(kViewHiddenText);
            continue;
        }
        const bool text = args[i].type == KitValue_String || args[i].type == KitValue_WideString;
        if (text)
            out.push_back('"');
        // Marks where the argument's text begins, after the opening quote, so that the name test
        // sees the text alone.
        const size_t start = out.size();
        KitAppendValueText(out, args[i]);
        // Once this is true the branch above skips every later argument, so it stays true to the
        // end. ("Login.Password", "x") is written as ("Login.Password", (hidden)). A password name
        // in last place still returns true and hides the answer.
        hidden = text && ViewNamesPassword(std::string_view(out).substr(start));
        if (text)
            out.push_back('"');
    }
    out.push_back(')');
    return hidden;
}

// A command's text word by word, up to a word naming a password member.
bool ViewAppendCommandText(KitString& out, std::string_view text)
{
    size_t at = 0;
    while (at < text.size())
    {
        // For the last word find gives npos, which min turns into the end of the text.
        const size_t end = std::min(text.find(' ', at), text.size());
        out.append(text.substr(at, end - at));
        if (ViewNamesPassword(text.substr(at, end - at)))
        {
            // One marker replaces everything after the name, however many words follow: "set
            // Password one two" becomes "set Password (hidden)".
            if (end < text.size())
            {
                out.push_back(' ');
                out.append(kViewHiddenText);
            }
            return true;
        }
        if (end < text.size())
            out.push_back(' ');
        // After the last word this lies past the end, which stops the loop. Two spaces in a row
        // make an empty word and are written out unchanged.
        at = end + 1;
    }
    return false;
}

const char* ViewFileName(const GFxMovieView& view)
{
    const char* url = view.GetMovieDef()->GetFileURL();
    // Whichever separator comes later wins, so paths that mix both kinds are cut correctly; a url
    // with neither is shown whole.
    const char* slash = std::max(std::strrchr(url, '/'), std::strrchr(url, '\\'));
    return slash ? slash + 1 : url;
}

// An element in, as a value that points into the caller's array.
KitValue ViewElementValue(KitArrayType type, const void* data, int32_t i)
{
    switch (type)
    {
    case KitArray_Int:
        return KitValue::Number(static_cast<const int32_t*>(data)[i]);
    case KitArray_Double:
        return KitValue::Number(static_cast<const double*>(data)[i]);
    case KitArray_Float:
        return KitValue::Number(static_cast<const float*>(data)[i]);
    case KitArray_String:
        return KitValue::String(static_cast<const char* const*>(data)[i]);
    case KitArray_WideString:
        return KitValue::Wide(static_cast<const char16_t* const*>(data)[i]);
    case KitArray_Value:
        return static_cast<const KitValue*>(data)[i];
    }
    return KitValue();
}

// An element out: past the end (null) numbers read 0, texts empty, values undefined.
void ViewElementTo(KitArrayType type, const KitStoredValue* v, void* data, int32_t i)
{
    switch (type)
    {
    case KitArray_Int:
        static_cast<int32_t*>(data)[i] = v ? KitToInt(v->AsNumber()) : 0;
        break;
    case KitArray_Double:
        static_cast<double*>(data)[i] = v ? v->AsNumber() : 0.0;
        break;
    case KitArray_Float:
        static_cast<float*>(data)[i] = v ? float(v->AsNumber()) : 0.0f;
        break;
    case KitArray_String:
        static_cast<const char**>(data)[i] = v ? v->AsText() : "";
        break;
    case KitArray_WideString:
        static_cast<const char16_t**>(data)[i] = v ? v->AsWide() : u"";
        break;
    case KitArray_Value:
        static_cast<KitValue*>(data)[i] = v ? v->View() : KitValue();
        break;
    }
}

// Relies on Int being the first and Value the last element type. A type added to the enum must lie
// between them and get a case in both functions above.
bool ViewArrayTypeKnown(KitArrayType type) { return type >= KitArray_Int && type <= KitArray_Value; }

// Carries out one rule of the movie, for Invoke and for Advance. Commands and calls run host code,
// which may come back into the view, so callers keep the view referenced around it.
void ViewRunAction(GFxMovieView& view, const KitScriptAction& action)
{
    KitViewData& d = view.Data();
    switch (action.kind)
    {
    case KitScriptAction::Command:
        KitRunCommand(view, action.name.c_str(), action.text.c_str());
        break;
    case KitScriptAction::Call:
    {
        // The views point into the rule's stored values, which belong to the definition and so
        // stay in place during the call. The host's answer is not used here, but the call record
        // keeps it.
        KitVector<KitValue> args;
        for (const KitStoredValue& v : action.values)
            args.push_back(v.View());
        KitRunExternalCall(view, action.name.c_str(), args.data(), uint32_t(args.size()));
        break;
    }
    case KitScriptAction::Set:
        // A Set action must carry at least one value, as the first is read directly.
        view.SetVariable(action.name.c_str(), action.values[0].View(), KitSetVar_Sticky);
        break;
    case KitScriptAction::Answer:
        // ruleAnswer is set only while Invoke runs its rules; an Answer met at any other time does
        // nothing. Reading from a variable copies its present value, and a missing variable
        // answers undefined.
        if (d.ruleAnswer && action.fromVariable)
        {
            KitValue value;
            view.GetVariable(&value, action.name.c_str());
            *d.ruleAnswer = KitStoredValue::From(value);
        }
        else if (d.ruleAnswer)
            *d.ruleAnswer = action.values[0];
        break;
    case KitScriptAction::Image:
        // Nobody keeps the picture: the action only makes the image loader see the request, so the
        // reference is dropped at once.
        if (KitImageInfo* info = KitLoadImage(view, action.name.c_str()))
            info->Release();
        break;
    }
}
}

// ---- Creation.
GFxMovieView* GFxMovieDef::CreateInstance(bool)
{
    if (KitRegistry::ShouldFailCreateInstance())
        return nullptr;
    // The caller owns the creation reference of the new view; the definition doesn't keep track of
    // it in its own data.
    return new GFxMovieView(this);
}

GFxMovieView::GFxMovieView(GFxMovieDef* definition)
    : data_(new (KitMemory::AllocObject(sizeof(KitViewData), KitDebugInfo{KitBlockKind::View, __FILE__, __LINE__}))
                KitViewData)
{
    // Keeps the definition alive as long as the view, since rules, resources, url and frame size
    // are read from it throughout.
    definition->AddRef();
    data_->definition = definition;
    // The definition's states become the parent, so a state set on the view wins and anything
    // unset falls back to what the loader had when the movie was loaded.
    data_->states = new KitStateBag(definition->Data().states);
    data_->regions = definition->Data().regions;
    const KitRect rect = definition->GetFrameRect();
    // Until SetViewport is called, the viewport is the stage's own size in whole pixels, any
    // fraction being cut off.
    data_->viewport.bufferWidth = data_->viewport.width = int32_t(definition->GetWidth());
    data_->viewport.bufferHeight = data_->viewport.height = int32_t(definition->GetHeight());
    (void)rect;
    KitRegistry::CountView(1);
    if (KitTraceOn())
        KitTrace("view created", definition->GetFileURL());
}

GFxMovieView::~GFxMovieView()
{
    // Traced first because the url belongs to the definition, which may go with the release below.
    if (KitTraceOn())
        KitTrace("view released", data_->definition->GetFileURL());
    data_->states->Release();
    data_->definition->Release();
    // Undoes the placement new of the constructor by hand, after the references held in the data
    // have been given up.
    data_->~KitViewData();
    KitMemory::FreeObject(data_);
    KitRegistry::CountView(-1);
}

GFxMovieDef* GFxMovieView::GetMovieDef() const { return data_->definition; }
void GFxMovieView::SetState(KitStateKind kind, KitState* state) { data_->states->SetState(kind, state); }
KitState* GFxMovieView::GetState(KitStateKind kind) const { return data_->states->GetState(kind); }

// ---- Variables.
namespace
{
// Finds the variable or creates it, and records the mode of this latest set. Setting "fsc_retval"
// also moves a counter, by which KitRunCommand can tell a fresh answer from an old one even when
// the value is the same.
KitVariable& ViewVariable(KitViewData& d, const char* path, KitSetVarMode mode)
{
    const std::string_view key = KitNormalPath(path ? path : "");
    if (key == "fsc_retval")
        ++d.retvalSets;
    auto it = d.variables.find(key);
    if (it == d.variables.end())
        it = d.variables.emplace(KitString(key), KitVariable{}).first;
    it->second.setMode = mode;
    return it->second;
}
}

// Only looks: unlike ViewVariable it never creates an entry, so reading an unknown path leaves the
// store as it was.
const KitVariable* KitFindVariable(const KitViewData& d, const char* path)
{
    auto it = d.variables.find(KitNormalPath(path ? path : ""));
    return it == d.variables.end() ? nullptr : &it->second;
}

bool GFxMovieView::SetVariable(const char* path, const KitValue& value, KitSetVarMode mode)
{
    if (!path || !*path)
        return false;
    KitVariable& v = ViewVariable(*data_, path, mode);
    // The value is taken first: it may point into the array it replaces.
    v.value.Assign(value);
    // A plain set turns an array variable back into a single value and drops its elements.
    v.isArray = false;
    v.ClearArray();
    return true;
}

bool GFxMovieView::GetVariable(KitValue* value, const char* path) const
{
    const KitVariable* v = KitFindVariable(*data_, path);
    // An array doesn't count as a plain value: the caller gets false and undefined for it, just as
    // for a missing path. What is found is a view into the store, so take a copy before changing
    // the variable.
    const bool found = v && !v->isArray;
    if (value)
        *value = found ? v->value.View() : KitValue();
    return found;
}

bool GFxMovieView::SetVariableArray(KitArrayType type, const char* path, int32_t index, const void* data,
                                    int32_t count, KitSetVarMode mode)
{
    if (!path || !*path || !ViewArrayTypeKnown(type))
        return false;
    // A negative index or count is taken as 0 rather than refused. A count of 0 may come with null
    // data, and still makes the variable an array and grows it up to the index.
    index = std::max(index, 0);
    count = std::max(count, 0);
    // The sum is made in 64 bits, as an index near the int32_t limit plus a count would overflow.
    if ((count > 0 && !data) || int64_t(index) + count > kKitMaxArrayElements)
        return false;
    KitVariable& v = ViewVariable(*data_, path, mode);
    // A plain value is dropped on the change to an array; a variable that is an array already
    // keeps the elements outside the written range.
    if (!v.isArray)
    {
        v.isArray = true;
        v.value = KitStoredValue{};
        v.ClearArray();
    }
    // Grows but never shrinks: writing 2 elements at index 5 into an array of 3 makes it 7 long,
    // while writing 2 at index 0 leaves it at 3.
    if (size_t(index) + size_t(count) > v.Size())
        v.Resize(size_t(index) + size_t(count));
    for (int32_t i = 0; i < count; ++i)
        v[size_t(index) + size_t(i)].Assign(ViewElementValue(type, data, i));
    return true;
}

bool GFxMovieView::SetVariableArraySize(const char* path, int32_t count, KitSetVarMode mode)
{
    if (!path || !*path || count > kKitMaxArrayElements)
        return false;
    KitVariable& v = ViewVariable(*data_, path, mode);
    if (!v.isArray)
    {
        v.isArray = true;
        v.value = KitStoredValue{};
        v.ClearArray();
    }
    // Unlike SetVariableArray this can also shorten the array; a negative count empties it.
    v.Resize(size_t(std::max(count, 0)));
    return true;
}

int32_t GFxMovieView::GetVariableArraySize(const char* path) const
{
    const KitVariable* v = KitFindVariable(*data_, path);
    // 0 stands for a missing variable, a plain value and an empty array alike.
    return v && v->isArray ? int32_t(v->Size()) : 0;
}

bool GFxMovieView::GetVariableArray(KitArrayType type, const char* path, int32_t index, void* data,
                                    int32_t count) const
{
    // Apart from these refusals the caller's buffer is always filled, so a false result for a
    // missing array still leaves defaults in every slot.
    if (!ViewArrayTypeKnown(type) || count <= 0 || !data)
        return false;
    const KitVariable* v = KitFindVariable(*data_, path);
    const bool found = v && v->isArray;
    for (int32_t i = 0; i < count; ++i)
    {
        // Positions outside the array, negative ones included, read the default. With 3 elements,
        // index 2 and count 3, the first slot gets the last element and the other two get
        // defaults.
        const int64_t at = int64_t(index) + i;
        const KitStoredValue* element =
            found && at >= 0 && at < int64_t(v->Size()) ? v->Elements() + at : nullptr;
        ViewElementTo(type, element, data, i);
    }
    return found;
}

// ---- Invokes.
bool GFxMovieView::Invoke(const char* path, KitValue* result, const KitValue* args, uint32_t count)
{
    if (!path)
        path = "";
    if (!args)
        count = 0;
    // Code run below may release the last outside reference to the view; this one keeps it alive
    // until the trace is written.
    KitRefCountBase::AddRef();
    KitViewData& d = *data_;
    const std::string_view key = KitNormalPath(path);
    // Kept as an index, not a reference, because a nested invoke appends to the same list and may
    // move it.
    const size_t record = d.invokes.size();
    {
        KitInvokeRec rec;
        rec.path = key;
        // The record keeps copies, since the caller's values may point at text that doesn't
        // outlast the call.
        for (uint32_t i = 0; i < count; ++i)
            rec.args.push_back(KitStoredValue::From(args[i]));
        d.invokes.push_back(std::move(rec));
    }

    KitStoredValue answer;
    bool answered = false;
    // A handler registered for this view and path takes the place of the default one; the movie's
    // own rules run after either.
    if (FlashStandIn::Double fn = KitRegistry::FindDouble(*this, key))
    {
        KitValue out;
        FlashStandIn::DoubleCall call{*this, path, args, count, &out, &answer};
        answered = fn(call);
    }
    else
    {
        KitValue out;
        FlashStandIn::DoubleCall call{*this, path, args, count, &out, &answer};
        bool found = false;
        answered = KitRunDefaultDouble(call, key, found);
    }
    // Saved and put back so that an invoke started from inside a rule writes to its own answer and
    // not to this one.
    KitStoredValue* outerAnswer = d.ruleAnswer;
    d.ruleAnswer = &answer;
    for (const KitScriptRule& rule : d.definition->Data().rules)
        if (rule.onInvoke && rule.path == key)
        {
            // Rules come after the double, so an Answer action overrides what the double gave, and
            // a later rule overrides an earlier one. A matching rule makes the invoke answered
            // even if it gives no value.
            ViewRunAction(*this, rule.action);
            answered = true;
        }
    d.ruleAnswer = outerAnswer;

    d.invokes[record].answered = answered;
    // The answer is kept in the view because the result below only points into it. Its texts are
    // good until the next invoke replaces it.
    d.invokeResult = answered ? std::move(answer) : KitStoredValue{};
    if (result)
        *result = d.invokeResult.View();
    if (KitTraceOn())
    {
        KitString line(ViewFileName(*this));
        line.append(": ");
        line.append(key);
        // Uses the recorded copies: the code that ran in between may have changed what the
        // caller's arguments point to.
        const bool hidden = ViewAppendArgs(line, d.invokes[record].args.data(), d.invokes[record].args.size());
        if (!answered)
            line.append(" -> unanswered");
        else if (d.invokeResult.type != KitValue_Undefined)
        {
            line.append(" -> ");
            if (hidden)
                line.append(kViewHiddenText);
            else
                KitAppendValueText(line, d.invokeResult);
        }
        KitTrace("movie invoke", line);
    }
    KitRefCountBase::Release();
    return answered;
}

void GFxMovieView::SetExternalInterfaceRetVal(const KitValue& value)
{
    // Written in place: an answer's texts keep their storage from one call to the next. A value
    // that may point into the kept answers is copied out first when the list must grow.
    KitVector<KitStoredValue>& ignored = data_->ignoredReturns;
    // Counts the slots in use. Slots beyond it are leftovers whose storage is reused, and the list
    // grows only when all are taken.
    size_t& count = data_->ignoredReturnCount;
    // While an external call runs, the last entry is the slot of the innermost one, so the value
    // becomes its answer. Outside any call it goes to the list of ignored returns.
    if (!data_->callAnswers.empty())
        data_->callAnswers.back().Assign(value);
    else if (count < ignored.size())
        ignored[count++].Assign(value);
    else if (ignored.size() < ignored.capacity())
    {
        // Below capacity the list doesn't move its elements, so a value pointing into one of them
        // can still be read.
        ignored.emplace_back().Assign(value);
        ++count;
    }
    else
    {
        // The copy is complete before push_back moves the list to new storage.
        ignored.push_back(KitStoredValue::From(value));
        ++count;
    }
}

// ---- The movie's calls to the host.
void KitRunCommand(GFxMovieView& view, const char* command, const char* argument)
{
    // The handler may drop the last outside reference to the view, yet the record and the trace
    // are still needed after it returns.
    view.AddRef();
    KitViewData& d = view.Data();
    const size_t record = d.calls.size();
    KitCallRec rec;
    rec.name = command ? command : "";
    rec.argument = argument ? argument : "";
    d.calls.push_back(std::move(rec));
    // Noted before the handler runs; a different count afterwards means that "fsc_retval" was set
    // during this command.
    const uint32_t setsBefore = d.retvalSets;

    auto* handler = static_cast<KitFSCommandHandler*>(view.GetState(KitState_FSCommandHandler));
    if (handler)
    {
        d.calls[record].handled = true;
        // Copies: a command sent from inside the handler may move the records.
        const KitString name = d.calls[record].name;
        const KitString text = d.calls[record].argument;
        handler->Callback(&view, name.c_str(), text.c_str());
    }
    // Looked up after the callback, as the handler may have just created the variable. A value
    // left by an earlier command isn't taken for an answer, since the counter didn't move.
    auto it = d.variables.find(std::string_view("fsc_retval"));
    const bool answered = d.retvalSets != setsBefore && it != d.variables.end();
    if (KitTraceOn())
    {
        KitString line(ViewFileName(view));
        line.append(": ");
        line.append(d.calls[record].name);
        bool hidden = false;
        if (!d.calls[record].argument.empty())
        {
            line.push_back(' ');
            hidden = ViewAppendCommandText(line, d.calls[record].argument);
        }
        if (!handler)
            line.append(" -> no handler");
        else if (answered)
        {
            line.append(" -> ");
            if (hidden)
                line.append(kViewHiddenText);
            else if (it->second.isArray)
            {
                KitString items;
                // The items are written as an argument list and the outer brackets are then
                // exchanged: (1, 2) becomes [1, 2], and an empty array gives [].
                ViewAppendArgs(items, it->second.Elements(), it->second.Size());
                items.front() = '[';
                items.back() = ']';
                line.append(items);
            }
            else
                KitAppendValueText(line, it->second.value);
        }
        KitTrace("movie command", line);
    }
    // Comes last because the view and its data may end here.
    view.Release();
}

// Records the call, hands it to the external interface and returns whatever the host passed to
// SetExternalInterfaceRetVal meanwhile. Without a handler, or when the host sets nothing, the
// answer is a default value.
KitStoredValue KitRunExternalCall(GFxMovieView& view, const char* method, const KitValue* args, uint32_t count)
{
    if (!args)
        count = 0;
    view.AddRef();
    KitViewData& d = view.Data();
    const size_t record = d.calls.size();
    {
        KitCallRec rec;
        rec.external = true;
        rec.name = method ? method : "";
        for (uint32_t i = 0; i < count; ++i)
            rec.args.push_back(KitStoredValue::From(args[i]));
        d.calls.push_back(std::move(rec));
    }
    auto* handler = static_cast<KitExternalInterface*>(view.GetState(KitState_ExternalInterface));
    // The slots form a stack, one for each call in progress. A nested call pushes and pops its
    // own, so after the callback the last slot is this call's again.
    d.callAnswers.emplace_back();
    if (handler)
    {
        d.calls[record].handled = true;
        const KitString name = d.calls[record].name;
        handler->Callback(&view, name.c_str(), args, count);
    }
    KitStoredValue answer = std::move(d.callAnswers.back());
    d.callAnswers.pop_back();
    // The record gets its own copy; the answer itself is returned by value and so outlives the
    // release of the view below.
    d.calls[record].answer = answer;
    if (KitTraceOn())
    {
        KitString line(ViewFileName(view));
        line.append(": ");
        line.append(d.calls[record].name);
        const bool hidden = ViewAppendArgs(line, d.calls[record].args.data(), d.calls[record].args.size());
        line.append(handler ? " -> " : " -> no handler");
        if (handler)
        {
            if (hidden)
                line.append(kViewHiddenText);
            else
                KitAppendValueText(line, answer);
        }
        KitTrace("movie call", line);
    }
    view.Release();
    return answer;
}

KitImageInfo* KitLoadImage(GFxMovieView& view, const char* address)
{
    auto* loader = static_cast<KitImageLoader*>(view.GetState(KitState_ImageLoader));
    // The caller receives the reference and must release it. Null stands for no loader, no address
    // or a loader that found nothing.
    KitImageInfo* info = loader && address ? loader->LoadImage(address) : nullptr;
    if (KitTraceOn())
    {
        char size[48];
        if (info)
            std::snprintf(size, sizeof size, " -> %ux%u", info->GetWidth(), info->GetHeight());
        else
            std::snprintf(size, sizeof size, " -> none");
        KitString line(ViewFileName(view));
        line.append(": ");
        line.append(address ? address : "");
        line.append(size);
        KitTrace("movie image", line);
    }
    return info;
}

// ---- Time.
void KitFinishOutro(GFxMovieView& view)
{
    KitViewData& d = view.Data();
    // -1 marks that no outro is running, so Advance won't finish it again.
    d.outroCountdown = -1;
    KitValue name;
    // The name set for the outro comes first, then the movie's "Filename" variable, then an empty
    // text. An empty name that was set on purpose still counts, because the flag is tested and not
    // the text.
    if (d.outroNameSet)
        name = KitValue::String(d.outroName.c_str());
    else if (!view.GetVariable(&name, "Filename"))
        name = KitValue::String("");
    // The name may point into the variable store, which the set below changes.
    const KitStoredValue copy = KitStoredValue::From(name);
    view.SetVariable("WaitingToBeStopped", copy.View(), KitSetVar_Sticky);
}

float GFxMovieView::Advance(float deltaSeconds, uint32_t frameCatchUpCount)
{
    // Written as a negated test so that NaN becomes 0 along with negative steps. Such a call still
    // counts as an advance.
    if (!(deltaSeconds > 0))
        deltaSeconds = 0;
    KitRefCountBase::AddRef();
    KitViewData& d = *data_;
    d.advances.push_back({deltaSeconds, frameCatchUpCount});
    d.time += deltaSeconds;
    ++d.advanceCount;
    d.advancedSinceDisplay = true;

    // A countdown of 3 finishes on the third advance. Values of 0 and below are left alone.
    if (d.outroCountdown > 0 && --d.outroCountdown == 0)
        KitFinishOutro(*this);

    // Held in a local because an action may restart or advance the view again; the rules of this
    // pass are still matched against this number. The first advance is number 1.
    const uint32_t advance = d.advanceCount;
    for (const KitScriptRule& rule : d.definition->Data().rules)
        if (!rule.onInvoke && rule.frame == advance)
            ViewRunAction(*this, rule.action);

    // Entries that are due leave the schedule before any of them runs, so an action may schedule
    // more without disturbing this loop; what it adds waits for a later advance.
    std::vector<KitScheduled> due;
    for (size_t i = 0; i < d.scheduled.size();)
    {
        const KitScheduled& s = d.scheduled[i];
        // An entry waits either for movie time or for a number of advances, never both. After an
        // erase the index stays, because the next entry has moved into its place.
        if (s.byTime ? d.time >= s.seconds : d.advanceCount >= s.advance)
        {
            due.push_back(std::move(d.scheduled[i]));
            d.scheduled.erase(d.scheduled.begin() + std::ptrdiff_t(i));
        }
        else
            ++i;
    }
    for (KitScheduled& s : due)
        s.action(*this);

    // Read before the release, which may delete the view and its definition. The result is the
    // length of a frame in seconds: a rate of 25 gives 0.04, and a rate of 0 gives 0.
    const float rate = d.definition->GetFrameRate();
    KitRefCountBase::Release();
    return rate > 0 ? 1.0f / rate : 0.0f;
}

void GFxMovieView::Restart()
{
    KitViewData& d = *data_;
    // Only the movie's running state starts over. The records of calls, invokes and events, the
    // states and the scheduled actions stay, and the latter are measured against the restarted
    // clock. Values read earlier from the store must no longer be used.
    d.variables.clear();
    d.time = 0;
    d.advanceCount = 0;
    d.tokens.clear();
    d.floaties.clear();
    d.outroCountdown = -1;
    d.advancedSinceDisplay = true;
}

// ---- Input.
namespace
{
// Buffer pixels to stage pixels through the viewport, the scale mode and the alignment.
bool ViewToStage(const KitViewData& d, float x, float y, float& sx, float& sy)
{
    const float stageW = d.definition->GetWidth();
    const float stageH = d.definition->GetHeight();
    const KitViewport& vp = d.viewport;
    // These sizes are divisors or lead to a scale that is one, so an empty stage or viewport has
    // no mapping.
    if (stageW <= 0 || stageH <= 0 || vp.width <= 0 || vp.height <= 0)
        return false;
    const float base = vp.scale > 0 ? vp.scale : 1.0f;
    // The viewport's own scale and aspect ratio count only when none of the three fitting modes
    // below is set; those replace both factors.
    float scaleX = base * (vp.aspectRatio > 0 ? vp.aspectRatio : 1.0f);
    float scaleY = base;
    switch (d.scaleMode)
    {
    case KitScale_ExactFit:
        scaleX = float(vp.width) / stageW;
        scaleY = float(vp.height) / stageH;
        break;
    case KitScale_ShowAll:
        // The smaller ratio keeps the whole stage visible. A 1024x768 stage in 1920x1080 has
        // ratios 1.875 and 1.40625; at 1.40625 it is 1440 wide, which leaves 480 pixels spare
        // across.
        scaleX = scaleY = std::min(float(vp.width) / stageW, float(vp.height) / stageH);
        break;
    case KitScale_NoBorder:
        // The larger ratio fills the viewport and cuts the stage. In the same example 1.875 makes
        // it 1440 high, so the spare height is -360.
        scaleX = scaleY = std::max(float(vp.width) / stageW, float(vp.height) / stageH);
        break;
    default:
        break;
    }
    const float spareX = float(vp.width) - stageW * scaleX;
    const float spareY = float(vp.height) - stageH * scaleY;
    // The share of the spare space put before the stage: 0 at the left or top, 1 at the right or
    // bottom, and one half where the alignment doesn't say. A negative spare shifts the stage
    // outwards by the same rule.
    float fx = 0.5f, fy = 0.5f;
    switch (d.align)
    {
    case KitAlign_TopCenter:
        fy = 0;
        break;
    case KitAlign_BottomCenter:
        fy = 1;
        break;
    case KitAlign_CenterLeft:
        fx = 0;
        break;
    case KitAlign_CenterRight:
        fx = 1;
        break;
    case KitAlign_TopLeft:
        fx = fy = 0;
        break;
    case KitAlign_TopRight:
        fx = 1, fy = 0;
        break;
    case KitAlign_BottomLeft:
        fx = 0, fy = 1;
        break;
    case KitAlign_BottomRight:
        fx = fy = 1;
        break;
    default:
        break;
    }
    // Undoes the placing and then the scaling. With 480 spare and centred, buffer x 960 gives (960
    // - 240) / 1.40625 = 512, the middle of a 1024 stage.
    sx = (x - float(vp.left) - spareX * fx) / scaleX;
    sy = (y - float(vp.top) - spareY * fy) / scaleY;
    return true;
}
}

KitEventResult GFxMovieView::HandleEvent(const KitEvent& event)
{
    // Recorded whether or not the event is handled.
    data_->events.push_back(event);
    switch (event.type)
    {
    case KitEvent_MouseMove:
    case KitEvent_MouseDown:
    case KitEvent_MouseUp:
    case KitEvent_MouseWheel:
        // A mouse event counts as handled when it falls on a visible region; the position is all
        // that matters, and no state of the movie changes.
        return HitTest(event.x, event.y, KitHitTest_ShapesNoInvisible) ? KitEvent_Handled : KitEvent_NotHandled;
    default:
        return KitEvent_NotHandled;
    }
}

bool GFxMovieView::HitTest(float x, float y, KitHitTest kind) const
{
    float sx = 0, sy = 0;
    if (!ViewToStage(*data_, x, y, sx, sy))
        return false;
    for (const KitRegionData& r : data_->regions)
    {
        // Other kinds of test also find regions that are not visible.
        if (kind == KitHitTest_ShapesNoInvisible && !r.visible)
            continue;
        // The left and top edges belong to the region, the right and bottom ones don't: x 10 with
        // width 5 covers 10 up to just below 15, so regions side by side never both claim their
        // common edge.
        if (sx >= r.x && sx < r.x + r.width && sy >= r.y && sy < r.y + r.height)
            return true;
    }
    return false;
}

void GFxMovieView::SetViewport(const KitViewport& viewport) { data_->viewport = viewport; }
KitViewport GFxMovieView::GetViewport() const { return data_->viewport; }
void GFxMovieView::SetViewScaleMode(KitScaleMode mode) { data_->scaleMode = mode; }
KitScaleMode GFxMovieView::GetViewScaleMode() const { return data_->scaleMode; }
void GFxMovieView::SetViewAlignment(KitAlign align) { data_->align = align; }
KitAlign GFxMovieView::GetViewAlignment() const { return data_->align; }
// Display turns this into an eight-bit alpha, which needs the range 0 to 1.
void GFxMovieView::SetBackgroundAlpha(float alpha) { data_->backgroundAlpha = std::clamp(alpha, 0.0f, 1.0f); }
float GFxMovieView::GetBackgroundAlpha() const { return data_->backgroundAlpha; }
void GFxMovieView::SetVisible(bool visible) { data_->visible = visible; }
bool GFxMovieView::GetVisible() const { return data_->visible; }
bool GFxMovieView::AdvancedSinceDisplay() const { return data_->advancedSinceDisplay; }
void GFxMovieView::SetUserData(void* data) { data_->userData = data; }
void* GFxMovieView::GetUserData() const { return data_->userData; }

// ---- Display.
namespace
{
KitImageInfo* ViewImage(const KitViewData& d, const std::string& exportName)
{
    auto* resource = static_cast<KitImageResource*>(d.definition->GetResource(exportName.c_str()));
    // The pointer may be used as an image resource only once the type shows that it is one. The
    // image is returned without an added reference.
    if (!resource || (resource->GetResourceType() >> 8) != 1)
        return nullptr;
    return resource->GetImageInfo();
}

void ViewDrawBitmap(GRenderer& r, KitImageInfo& info, const KitRect& pixels)
{
    GTexture* texture = info.GetTexture(&r);
    if (!texture)
        return;
    KitBitmapDesc desc;
    // Corners are given in twentieths of a pixel, so 64 pixels become 1280. Vertex data is instead
    // scaled by the matrix set in Display; the bitmap is passed the identity matrix.
    desc.coords = KitRect{pixels.left * 20, pixels.top * 20, pixels.right * 20, pixels.bottom * 20};
    desc.textureCoords = KitRect{0, 0, 1, 1};
    r.DrawBitmaps(&desc, 1, 0, 1, texture, KitMatrix{}, nullptr);
}

void ViewPlay(GRenderer& r, const KitViewData& d, const FlashStandIn::DisplayOp& op)
{
    using Op = FlashStandIn::DisplayOp;
    switch (op.kind)
    {
    case Op::FillColour:
        r.FillStyleColor(op.colour);
        break;
    case Op::FillBitmap:
    case Op::FillGouraud:
    {
        KitFillTexture fill;
        // An unknown image leaves the texture null and the matrix at its default; the fill
        // operation is still sent.
        KitImageInfo* info = op.image.empty() ? nullptr : ViewImage(d, op.image);
        fill.texture = info ? info->GetTexture(&r) : nullptr;
        const float spanX = op.rect.right - op.rect.left, spanY = op.rect.bottom - op.rect.top;
        if (info && spanX > 0 && spanY > 0)
        {
            // The fill's matrix takes stage pixels to texels: the image spans the rectangle.
            const float sx = float(info->GetWidth()) / spanX, sy = float(info->GetHeight()) / spanY;
            // For an image 256 wide over 100 to 228 the factor is 2 and the offset -200, so x 100
            // reads texel 0 and x 228 texel 256.
            fill.matrix.m[0][0] = sx;
            fill.matrix.m[0][2] = -op.rect.left * sx;
            fill.matrix.m[1][1] = sy;
            fill.matrix.m[1][2] = -op.rect.top * sy;
        }
        // A bitmap fill is passed on even without a texture, while a Gouraud fill gets null then
        // and is drawn from vertex colours alone.
        if (op.kind == Op::FillBitmap)
            r.FillStyleBitmap(&fill);
        else
            r.FillStyleGouraud(KitGouraudType(op.value), fill.texture ? &fill : nullptr, nullptr, nullptr);
        break;
    }
    case Op::FillOff:
        r.FillStyleDisable();
        break;
    case Op::LineColour:
        r.LineStyleColor(op.colour);
        break;
    case Op::LineOff:
        r.LineStyleDisable();
        break;
    case Op::PushBlend:
        r.PushBlendMode(op.value);
        break;
    case Op::PopBlend:
        r.PopBlendMode();
        break;
    case Op::BeginMask:
        r.BeginSubmitMask(KitMaskMode(op.value));
        break;
    case Op::EndMask:
        r.EndSubmitMask();
        break;
    case Op::DisableMask:
        r.DisableMask();
        break;
    case Op::Triangles:
    {
        const KitVertexFormat format = op.value ? KitVertexFormat(op.value) : KitVertex_XY16i;
        // The size of a vertex in 16-bit units: two for the position, and two more for each 32-bit
        // word that follows it. 24 units are 6 vertices with one colour word, but 12 plain ones.
        const size_t shorts = format == KitVertex_XY16iC32 ? 4 : format == KitVertex_XY16iCF32 ? 6 : 2;
        const int32_t vertices = int32_t(op.vertices.size() / shorts);
        r.SetVertexData(op.vertices.data(), vertices, format, nullptr);
        r.SetIndexData(op.indices.data(), int32_t(op.indices.size()), KitIndex_16, nullptr);
        r.DrawIndexedTriList(0, 0, vertices, 0, int32_t(op.indices.size() / 3));
        // The arrays belong to the operation, so the renderer is told to let go of them once the
        // draw call is made.
        r.SetVertexData(nullptr, 0, KitVertex_None, nullptr);
        r.SetIndexData(nullptr, 0, KitIndex_None, nullptr);
        break;
    }
    case Op::LineStrip:
    {
        const int32_t vertices = int32_t(op.vertices.size() / 2);
        r.SetVertexData(op.vertices.data(), vertices, KitVertex_XY16i, nullptr);
        // A strip has one line fewer than vertices; max keeps an empty one from asking for -1.
        r.DrawLineStrip(0, std::max(vertices - 1, 0));
        r.SetVertexData(nullptr, 0, KitVertex_None, nullptr);
        break;
    }
    case Op::Bitmap:
        if (KitImageInfo* info = ViewImage(d, op.image))
            ViewDrawBitmap(r, *info, op.rect);
        break;
    case Op::Tint:
    {
        KitCxform cxform;
        // The colour holds alpha in the top byte, then red, green and blue, while the factors run
        // red, green, blue, alpha. The shifts are thus 16, 8, 0 and 24, and 0x80FF0000 gives 1, 0,
        // 0 and about 0.5. The tint stays until another replaces it.
        for (int c = 0; c < 4; ++c)
            cxform.mul[c] = float((op.colour >> (c == 3 ? 24 : 16 - 8 * c)) & 0xFFu) / 255.0f;
        r.SetCxform(cxform);
        break;
    }
    }
}
}

void GFxMovieView::Display()
{
    KitViewData& d = *data_;
    auto* config = static_cast<KitRenderConfig*>(GetState(KitState_RenderConfig));
    GRenderer* r = config ? config->GetRenderer() : nullptr;
    // Without a renderer nothing is counted, and advancedSinceDisplay keeps its value, since no
    // picture was made.
    if (!r)
        return;
    // Keeps the renderer in place for the whole display even if the config is given another one
    // meanwhile.
    r->AddRef();
    if (auto* stats = static_cast<KitRenderStats*>(GetState(KitState_RenderStats)))
        ++stats->displays;
    ++d.displayCount;
    d.advancedSinceDisplay = false;
    const KitRect frame = d.definition->GetFrameRect();
    // Black with the background alpha in the top byte; an alpha of 0.5 rounds to 128 and gives
    // 0x80000000.
    const uint32_t background = uint32_t(std::lround(d.backgroundAlpha * 255.0f)) << 24;
    r->BeginDisplay(background, d.viewport, frame.left, frame.right, frame.top, frame.bottom);
    // Vertex coordinates below are stage pixels.
    r->SetMatrix(KitMatrix::Scale(20, 20));
    r->SetCxform(KitCxform{});
    // A display list given to the view replaces everything else: background quad, drawing and
    // images.
    if (d.hasDisplayList)
    {
        for (const FlashStandIn::DisplayOp& op : d.displayList)
            ViewPlay(*r, d, op);
    }
    else
    {
        // Converts to whole pixels for 16-bit vertices. The clamp comes before the cast because
        // converting a float outside the target's range is undefined.
        const auto clampShort = [](float twips) { return int16_t(std::clamp(twips / 20.0f, -32768.0f, 32767.0f)); };
        const int16_t l = clampShort(frame.left), t = clampShort(frame.top);
        const int16_t rr = clampShort(frame.right), b = clampShort(frame.bottom);
        // A transparent stage (the interface's movies over the game) has no fill to draw: blended
        // over the frame it would leave every pixel as it was, at the cost of a stage-sized quad
        // per movie and frame.
        if (background != 0)
        {
            // Corners in the order top left, top right, bottom left, bottom right; the two
            // triangles share the edge between corners 1 and 2.
            const int16_t quad[8] = {l, t, rr, t, l, b, rr, b};
            static const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
            r->FillStyleColor(background);
            r->SetVertexData(quad, 4, KitVertex_XY16i, nullptr);
            r->SetIndexData(indices, 6, KitIndex_16, nullptr);
            r->DrawIndexedTriList(0, 0, 4, 0, 2);
            r->FillStyleDisable();
            r->SetVertexData(nullptr, 0, KitVertex_None, nullptr);
            r->SetIndexData(nullptr, 0, KitIndex_None, nullptr);
        }
        // A movie that draws shows its drawing; the others their images at the stage's corner.
        const std::vector<FlashStandIn::DisplayOp>& drawing = d.definition->Data().drawing;
        for (const FlashStandIn::DisplayOp& op : drawing)
            ViewPlay(*r, d, op);
        for (const KitResourceEntry& entry : d.definition->Data().resources)
        {
            // A movie with a drawing shows none of its images on their own, and resources that
            // aren't bitmaps are passed over.
            if (!drawing.empty() || (entry.resource->GetResourceType() >> 8) != 1)
                continue;
            // The filter goes by export name and works only when it has been set; set but empty,
            // it shows no image at all.
            if (d.hasImagesShown && std::find(d.imagesShown.begin(), d.imagesShown.end(),
                                              std::string(entry.exportName.c_str())) == d.imagesShown.end())
                continue;
            KitImageInfo* info = static_cast<KitImageResource*>(entry.resource)->GetImageInfo();
            if (info)
                ViewDrawBitmap(*r, *info, KitRect{0, 0, float(info->GetWidth()), float(info->GetHeight())});
        }
    }
    // Closes the BeginDisplay above; the only early return lies before that call, so the two stay
    // paired.
    r->EndDisplay();
    r->Release();
}
