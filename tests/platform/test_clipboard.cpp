/*
 * Checks a clipboard that holds one text and several named byte formats, and the table that gives
 * format names their numbers. The content tests create a ScopedClipboard first; it starts empty
 * and is what GetClipboard returns until it is destroyed, when the one before it becomes current
 * again. The registration test uses free functions only and needs no clipboard object.
 */
#include "platform/Clipboard.h"

#include <gtest/gtest.h>

namespace {

using platform::ClipboardBytes;

// The item format's data: a count, then the item images.
const ClipboardBytes kItems = {1, 0, 0, 0, 0, 0, 0, 0, 0x4A, 0, 0, 0, 0, 0, 0, 0};

TEST(Clipboard, NamedFormatsIgnoreCase)
{
    platform::ScopedClipboard scoped;
    platform::IClipboard& clipboard = platform::GetClipboard();
    // If this failed, the rest of the test would change the clipboard that was current before, so
    // it stops here.
    ASSERT_EQ(&clipboard, &scoped.Get());

    EXPECT_FALSE(clipboard.HasFormat("Byte"));
    EXPECT_FALSE(clipboard.GetData("Byte").has_value());
    ASSERT_TRUE(clipboard.SetData("Byte", kItems));
    EXPECT_TRUE(clipboard.HasFormat("BYTE"));
    EXPECT_EQ(clipboard.GetData("byte"), kItems);
    EXPECT_FALSE(clipboard.HasFormat("Bytes"));
    EXPECT_FALSE(clipboard.HasFormat(nullptr));
    EXPECT_FALSE(clipboard.HasText()) << "item data is not text";
}

TEST(Clipboard, SettingReplacesTheWholeContent)
{
    platform::ScopedClipboard scoped;
    platform::IClipboard& clipboard = platform::GetClipboard();

    clipboard.SetData("Byte", kItems);
    clipboard.SetText("0x4A");
    EXPECT_EQ(clipboard.GetText(), std::optional<std::string>("0x4A"));
    EXPECT_FALSE(clipboard.HasFormat("Byte")) << "a paste after plain text must not find old items";

    clipboard.SetData("Byte", kItems);
    EXPECT_FALSE(clipboard.HasText());

    // SetText and SetData each replace everything, so text and formats can only stand together
    // when they are set in one SetContent call.
    platform::ClipboardContent both;
    both.text = "IN ADDR 1";
    both.formats.emplace_back("Byte", ClipboardBytes{1});
    both.formats.emplace_back("BYTE", kItems);  // same format again: the last data wins
    both.formats.emplace_back("Other", ClipboardBytes{});
    clipboard.SetContent(both);
    EXPECT_EQ(clipboard.GetText(), std::optional<std::string>("IN ADDR 1"));
    EXPECT_EQ(clipboard.GetData("Byte"), kItems);
    EXPECT_EQ(clipboard.GetData("Other"), ClipboardBytes{}) << "empty data is still data";

    clipboard.Clear();
    EXPECT_FALSE(clipboard.HasText());
    EXPECT_FALSE(clipboard.HasFormat("Byte"));
    EXPECT_FALSE(clipboard.HasFormat("Other"));
}

TEST(Clipboard, TextKeepsEveryByte)
{
    platform::ScopedClipboard scoped;
    // The length is given because the text holds a zero byte: built from the pointer alone it
    // would end after four bytes.
    const std::string text("Gr\xFC\xDF\0\x80", 6);
    scoped.Get().SetText(text);
    EXPECT_EQ(scoped.Get().GetText(), std::optional<std::string>(text));
}

TEST(Clipboard, ScopedClipboardsNestAndRestore)
{
    platform::IClipboard* before = &platform::GetClipboard();
    {
        platform::ScopedClipboard outer;
        outer.Get().SetText("outer");
        {
            platform::ScopedClipboard inner;
            EXPECT_FALSE(platform::GetClipboard().HasText()) << "each scoped clipboard starts empty";
        }
        // The inner clipboard is gone, so the outer one is current again with its text.
        EXPECT_EQ(platform::GetClipboard().GetText(), std::optional<std::string>("outer"));
    }
    EXPECT_EQ(&platform::GetClipboard(), before);
}

TEST(ClipboardFormats, RegistrationGivesOneNumberPerName)
{
    const UINT byte = platform::RegisterClipboardFormat("Byte");
    // On Windows registered formats take the numbers from 0xC000 to 0xFFFF, so they cannot meet
    // the predefined ones.
    EXPECT_GE(byte, 0xC000u);
    EXPECT_EQ(platform::RegisterClipboardFormat("BYTE"), byte);
    EXPECT_EQ(platform::RegisterClipboardFormat("byte"), byte);
    const UINT other = platform::RegisterClipboardFormat("Ostrelva Packet");
    EXPECT_NE(other, byte);
    EXPECT_EQ(platform::GetClipboardFormatName(byte), "Byte") << "the first spelling is kept";
    EXPECT_EQ(platform::GetClipboardFormatName(other), "Ostrelva Packet");
    EXPECT_EQ(platform::GetClipboardFormatName(1), "");
    // Zero stands for failure, which no registered format has as its number.
    EXPECT_EQ(platform::RegisterClipboardFormat(""), 0u);
    EXPECT_EQ(platform::RegisterClipboardFormat(nullptr), 0u);
}

} // namespace
