#pragma once
// ConversationFile: a read-only cursor over the bytes of one loaded conversation file (".dlg",
// GFF V4.0 of file type "CONV"). It copies nothing: every query walks the file again, so the
// caller keeps the bytes alive (the conversation holds the resource for its whole life). A line
// index outside the line list, a missing field or a damaged one reads as its default, never
// outside the bytes.

#include "base/text/YDString.h"
#include "resources/gff4/GFF4StructView.h"
#include "resources/tlk/TlkString.h"

#include <cstddef>
#include <cstdint>

class ConversationFile
{
public:
    // Root labels.
    static constexpr uint32_t StartListLabel = 12000;
    static constexpr uint32_t LineListLabel = 12002;
    static constexpr uint32_t EndActionLabel = 12003;
    static constexpr uint32_t VoiceOverFolderLabel = 12004;
    // Line labels.
    static constexpr uint32_t StageLabel = 12100;
    static constexpr uint32_t CutsceneSpeakerLabel = 12104;
    static constexpr uint32_t TextLabel = 12201;
    static constexpr uint32_t SpeakerLabel = 12202;
    static constexpr uint32_t ListenerLabel = 12203;
    static constexpr uint32_t IconLabel = 12205;
    static constexpr uint32_t OnceLabel = 12206;
    static constexpr uint32_t AmbientLabel = 12207;
    static constexpr uint32_t ConditionLabel = 12208;
    static constexpr uint32_t ActionLabel = 12209;
    static constexpr uint32_t CutsceneLabel = 12211;
    static constexpr uint32_t AnimationLabel = 12213;
    static constexpr uint32_t HiddenLabel = 12214;
    static constexpr uint32_t FirstReplyLabel = 12215;
    static constexpr uint32_t TextOnlyLabel = 12216;
    static constexpr uint32_t EndAnimationLabel = 12217;
    static constexpr uint32_t PictureLabel = 12218;
    static constexpr uint32_t ChildListLabel = 12400;
    static constexpr uint32_t SwitchListLabel = 12500;
    // Action labels.
    static constexpr uint32_t PlotLabel = 12300;
    static constexpr uint32_t FlagLabel = 12301;
    static constexpr uint32_t ValueLabel = 12302;
    static constexpr uint32_t ScriptLabel = 12303;
    static constexpr uint32_t ParameterLabel = 12304;
    // Cutscene file reference and object switch labels.
    static constexpr uint32_t CutsceneFileLabel = 12210;
    static constexpr uint32_t SwitchTagLabel = 12102;
    static constexpr uint32_t SwitchModeLabel = 12103;

    static constexpr uint32_t FileType = YDBase::FourCC("CONV");
    static constexpr uint32_t FileVersion = YDBase::FourCC("V0.1");
    static constexpr uint32_t NpcLineType = YDBase::FourCC("NTRY");
    static constexpr uint32_t ReplyType = YDBase::FourCC("RPLY");
    static constexpr uint32_t InlineCutsceneType = YDBase::FourCC("CUT ");
    static constexpr uint32_t CutsceneFileType = YDBase::FourCC("CUTR");

    // One condition or action of a line, or the end action.
    struct Action
    {
        YDBase::YDString plot;
        int32_t flag = 0;
        bool value = true;
        YDBase::YDString script;
        int32_t parameter = 0;
    };

    // Whether the bytes are a conversation file: longer than its 28-byte header, "GFF " "V4.0",
    // file type "CONV" of version "V0.1" (the platform word is not looked at).
    static bool IsConversationFile(const uint8_t* data, size_t size);

    ConversationFile() = default;
    // Empty unless the bytes pass the header test.
    ConversationFile(const uint8_t* data, size_t size);

    bool IsEmpty() const { return m_root.IsEmpty(); }
    int32_t GetLineCount() const;
    // The line struct; empty for an index outside the line list.
    GFF4StructView GetLine(int32_t line) const;
    // "NTRY", "RPLY", or 0 for no line.
    uint32_t GetLineType(int32_t line) const;
    uint32_t GetStartCount() const;
    // The i-th start line index as stored (it may lie outside the line list); -1 when missing.
    int32_t GetStartAt(uint32_t i) const;
    uint32_t GetChildCount(int32_t line) const;
    int32_t GetChildAt(int32_t line, uint32_t i) const;
    uint32_t GetSwitchCount(int32_t line) const;
    // The tag and mode of the i-th object switch; false when it is missing.
    bool GetSwitchAt(int32_t line, uint32_t i, YDBase::YDString& tag, int32_t& mode) const;
    Action GetEndAction() const { return ReadAction(StructField(m_root, EndActionLabel)); }
    Action GetCondition(int32_t line) const { return ReadAction(StructField(GetLine(line), ConditionLabel)); }
    Action GetLineAction(int32_t line) const { return ReadAction(StructField(GetLine(line), ActionLabel)); }
    YDBase::YDString GetVoiceOverFolder() const { return m_root.GetStringByLabel(VoiceOverFolderLabel, {}); }

    // --- line fields ---
    TlkString GetText(int32_t line) const;
    YDBase::YDString GetString(int32_t line, uint32_t label) const;
    int32_t GetInt(int32_t line, uint32_t label, int32_t fallback) const;
    bool GetFlag(int32_t line, uint32_t label) const;
    // The line's cutscene reference: its struct type ("CUT ", "CUTR" or 0) and the view on it.
    uint32_t GetCutsceneReference(int32_t line, GFF4StructView& target) const;

private:
    // An embedded or referenced struct field; empty when missing.
    static GFF4StructView StructField(const GFF4StructView& owner, uint32_t label);
    static Action ReadAction(const GFF4StructView& view);
    static int32_t IntElement(const GFF4StructView& owner, uint32_t label, uint32_t i);

    GFF4StructView m_root;
};
