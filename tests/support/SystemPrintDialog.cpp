#include "support/SystemPrintDialog.h"

#include "support/FileChooser.h"
#include "support/WxTestSupport.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <wx/button.h>
#include <wx/print.h>
#include <wx/time.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

namespace testsupport {

namespace {

// --- real input through the X server ---------------------------------------------------

Display* PrintXDisplay()
{
    GdkDisplay* display = gdk_display_get_default();
    return display && GDK_IS_X11_DISPLAY(display) ? gdk_x11_display_get_xdisplay(display) : nullptr;
}

// A real left click at a screen point: the pointer moves there first, and
// the button goes down and up once the toolkit has seen it come (a press
// that arrives with the pointer's first move is not always taken as a
// click).
bool PrintDialogClick(int x, int y)
{
    Display* display = PrintXDisplay();
    if (!display)
        return false;
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XFlush(display);
    g_timeout_add(150, [](gpointer) -> gboolean {
        if (Display* later = PrintXDisplay()) {
            XTestFakeButtonEvent(later, 1, True, CurrentTime);
            XTestFakeButtonEvent(later, 1, False, 30);
            XFlush(later);
        }
        return G_SOURCE_REMOVE;
    }, nullptr);
    return true;
}

// A key pressed and let go, with Control held when asked.
void PrintDialogKey(Display* display, KeySym symbol, bool control = false)
{
    const KeyCode code = XKeysymToKeycode(display, symbol);
    const KeyCode ctrl = XKeysymToKeycode(display, XK_Control_L);
    if (control)
        XTestFakeKeyEvent(display, ctrl, True, CurrentTime);
    XTestFakeKeyEvent(display, code, True, 10);
    XTestFakeKeyEvent(display, code, False, 10);
    if (control)
        XTestFakeKeyEvent(display, ctrl, False, 10);
}

// Types a page range ("2-4", "1,3") or a number into the field that has
// the focus, over what it held (Ctrl+A selects it first); with leave, Tab
// then leaves the field (a spin button takes its number then).
bool TypeIntoFocus(const std::string& text, bool leave = false)
{
    Display* display = PrintXDisplay();
    if (!display)
        return false;
    PrintDialogKey(display, XK_a, true);
    for (char c : text) {
        KeySym symbol = NoSymbol;
        if (c >= '0' && c <= '9')
            symbol = XK_0 + (c - '0');
        else if (c == '-')
            symbol = XK_minus;
        else if (c == ',')
            symbol = XK_comma;
        else if (c == ' ')
            symbol = XK_space;
        if (symbol == NoSymbol)
            return false;
        PrintDialogKey(display, symbol);
    }
    if (leave)
        PrintDialogKey(display, XK_Tab);
    XFlush(display);
    return true;
}

// --- the dialog's widgets ------------------------------------------------------------------

// A widget's rectangle on the screen; false while it is not on screen.
bool ScreenRectOf(GtkWidget* widget, GdkRectangle& rect)
{
    if (!widget || !gtk_widget_get_mapped(widget))
        return false;
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    GdkWindow* window = top ? gtk_widget_get_window(top) : nullptr;
    int x = 0, y = 0, originX = 0, originY = 0;
    if (!window || !gtk_widget_translate_coordinates(widget, top, 0, 0, &x, &y))
        return false;
    gdk_window_get_origin(window, &originX, &originY);
    GtkAllocation size;
    gtk_widget_get_allocation(widget, &size);
    if (size.width < 2 || size.height < 2)
        return false;
    rect = GdkRectangle{originX + x, originY + y, size.width, size.height};
    return true;
}

// A real click at the centre of a widget; false while it is not on screen.
bool ClickWidget(GtkWidget* widget)
{
    GdkRectangle rect;
    return ScreenRectOf(widget, rect) && PrintDialogClick(rect.x + rect.width / 2, rect.y + rect.height / 2);
}

std::string WithoutMnemonic(const char* label)
{
    std::string text = label ? label : "";
    text.erase(std::remove(text.begin(), text.end(), '_'), text.end());
    return text;
}

// The button (a radio or push button) of the dialog that shows `label`
// (mnemonics aside) and is shown; nullptr without one.
GtkWidget* ButtonLabelled(GtkWidget* dialog, const std::string& label)
{
    return detail::FindWidget(dialog, [&label](GtkWidget* w) {
        return GTK_IS_BUTTON(w) && gtk_widget_get_visible(w) && WithoutMnemonic(gtk_button_get_label(GTK_BUTTON(w))) == label;
    });
}

bool IsOptionWidget(GtkWidget* widget)
{
    return std::strcmp(G_OBJECT_TYPE_NAME(widget), "GtkPrinterOptionWidget") == 0;
}

// The "File:" option of the file printer: the button that shows the
// output file and opens a chooser for it.
GtkWidget* OutputFileButton(GtkWidget* dialog)
{
    return detail::FindWidget(dialog, [](GtkWidget* w) {
        GtkWidget* parent = gtk_widget_get_parent(w);
        return GTK_IS_BUTTON(w) && !GTK_IS_TOGGLE_BUTTON(w) && parent && IsOptionWidget(parent) &&
               gtk_widget_get_visible(w);
    });
}

// The file the dialog's "File:" option holds (its button shows the path
// shortened at the front).
std::string OutputFileChosen(GtkWidget* dialog)
{
    GtkPrintSettings* settings = gtk_print_unix_dialog_get_settings(GTK_PRINT_UNIX_DIALOG(dialog));
    std::string chosen;
    if (const char* uri = settings ? gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_URI) : nullptr)
        if (gchar* path = g_filename_from_uri(uri, nullptr, nullptr)) {
            chosen = path;
            g_free(path);
        }
    if (settings)
        g_object_unref(settings);
    return chosen;
}

// The printers' list; nullptr before the dialog has built it.
GtkTreeView* PrinterList(GtkWidget* dialog)
{
    GtkWidget* found = detail::FindWidget(dialog, [](GtkWidget* w) { return GTK_IS_TREE_VIEW(w) && gtk_widget_get_visible(w); });
    return found ? GTK_TREE_VIEW(found) : nullptr;
}

// The screen point at the centre of the list's row that names `printer`;
// false while the list does not show it (the printers are listed as the
// print back-ends find them, a moment after the dialog opens).
bool PrinterRowCentre(GtkTreeView* list, const std::string& printer, int& x, int& y)
{
    GtkTreeModel* model = gtk_tree_view_get_model(list);
    if (!model)
        return false;
    GtkTreeIter row;
    GtkTreePath* found = nullptr;
    for (bool more = gtk_tree_model_get_iter_first(model, &row); more && !found;
         more = gtk_tree_model_iter_next(model, &row))
        for (int column = 0; column < gtk_tree_model_get_n_columns(model) && !found; ++column) {
            if (gtk_tree_model_get_column_type(model, column) != G_TYPE_STRING)
                continue;
            gchar* text = nullptr;
            gtk_tree_model_get(model, &row, column, &text, -1);
            if (text && printer == text)
                found = gtk_tree_model_get_path(model, &row);
            g_free(text);
        }
    if (!found)
        return false;
    gtk_tree_view_scroll_to_cell(list, found, nullptr, FALSE, 0, 0);
    GdkRectangle cell;
    gtk_tree_view_get_background_area(list, found, nullptr, &cell);
    gtk_tree_path_free(found);
    int widgetX = 0, widgetY = 0;
    gtk_tree_view_convert_bin_window_to_widget_coords(list, cell.x + cell.width / 2, cell.y + cell.height / 2,
                                                      &widgetX, &widgetY);
    GdkRectangle shown;
    if (cell.height <= 0 || !ScreenRectOf(GTK_WIDGET(list), shown))
        return false;
    x = shown.x + std::clamp(widgetX, 2, shown.width - 2);
    y = shown.y + widgetY;
    return widgetY > 0 && widgetY < shown.height;
}

std::string SelectedPrinter(GtkWidget* dialog)
{
    GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(GTK_PRINT_UNIX_DIALOG(dialog));
    return printer ? gtk_printer_get_name(printer) : "";
}

bool Active(GtkWidget* toggle)
{
    return toggle && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(toggle));
}

// The field beside "Pages:".
GtkWidget* PagesField(GtkWidget* dialog)
{
    GtkWidget* radio = ButtonLabelled(dialog, "Pages:");
    GtkWidget* grid = radio ? gtk_widget_get_parent(radio) : nullptr;
    return grid ? detail::FindWidget(grid, [](GtkWidget* w) { return GTK_IS_ENTRY(w) && !GTK_IS_SPIN_BUTTON(w); })
                : nullptr;
}

// The number beside "Copies:".
GtkWidget* CopiesField(GtkWidget* dialog)
{
    GtkWidget* label = detail::FindWidget(dialog, [](GtkWidget* w) {
        return GTK_IS_LABEL(w) && gtk_widget_get_mapped(w) && WithoutMnemonic(gtk_label_get_text(GTK_LABEL(w))) == "Copies:";
    });
    GtkWidget* grid = label ? gtk_widget_get_parent(label) : nullptr;
    return grid ? detail::FindWidget(grid, [](GtkWidget* w) { return GTK_IS_SPIN_BUTTON(w); }) : nullptr;
}

constexpr const char* kFilePrinter = "Print to File";

// --- one answer, step by step ------------------------------------------------------------

// The steps of one answer, each taken once the one before holds. A step
// that did not take (a click lost on a loaded machine) is done again after
// a while; the whole answer has a minute.
struct SPrintDialogAnswer
{
    enum class EStep { Wait, Printer, Format, File, Chooser, Range, Copies, Print, Closing, Cancel };

    SPrintChoice choice;
    std::function<bool()> before;
    std::shared_ptr<SPrintDialogOutcome> outcome;
    const testing::TestInfo* test = nullptr;
    wxLongLong waitUntil;
    wxLongLong answerUntil;
    wxLongLong stepAt = 0;
    GtkWidget* dialog = nullptr;
    EStep step = EStep::Wait;
    // Set once the chooser the "File:" button opened was given the file.
    std::shared_ptr<bool> chooserAnswered = std::make_shared<bool>(false);
    bool rangeTaken = false;

    static constexpr int kTickMs = 40;
    static constexpr int kAgainMs = 3000;
    static constexpr int kAnswerMs = 60000;

    ~SPrintDialogAnswer()
    {
        if (dialog)
            g_object_unref(dialog);
    }

    static GtkWidget* OpenDialog()
    {
        GtkWidget* found = nullptr;
        GList* windows = gtk_window_list_toplevels();
        for (GList* at = windows; at && !found; at = at->next)
            if (GTK_IS_PRINT_UNIX_DIALOG(at->data) && gtk_widget_get_mapped(GTK_WIDGET(at->data)) &&
                !g_object_get_data(G_OBJECT(at->data), "answered"))
                found = GTK_WIDGET(at->data);
        g_list_free(windows);
        return found;
    }

    // Questions (a message box of the toolkit's) are turned down.
    void TurnDownQuestions()
    {
        GList* windows = gtk_window_list_toplevels();
        for (GList* at = windows; at; at = at->next)
            if (GTK_IS_MESSAGE_DIALOG(at->data) && gtk_widget_get_visible(GTK_WIDGET(at->data))) {
                outcome->asked = true;
                gtk_dialog_response(GTK_DIALOG(at->data), GTK_RESPONSE_CANCEL);
            }
        g_list_free(windows);
    }

    bool Due() const { return wxGetLocalTimeMillis() >= stepAt; }
    const char* StepName() const
    {
        switch (step) {
        case EStep::Wait: return "waiting";
        case EStep::Printer: return "the \"Print to File\" row, which GTK's file print back-end lists";
        case EStep::Format: return "PDF";
        case EStep::File: return "the output file";
        case EStep::Chooser: return "the output file's chooser";
        case EStep::Range: return "the range";
        case EStep::Copies: return "the copies";
        case EStep::Print: return "Print";
        case EStep::Closing: return "closing";
        case EStep::Cancel: return "Cancel";
        }
        return "";
    }
    void Next(EStep to, int afterMs = 0)
    {
        step = to;
        stepAt = wxGetLocalTimeMillis() + afterMs;
    }
    void Again() { stepAt = wxGetLocalTimeMillis() + kAgainMs; }

    void Fail(const std::string& why)
    {
        outcome->failure = why;
        if (dialog && gtk_widget_get_visible(dialog))
            gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    }

    // One look; false once the answer is over.
    bool Look()
    {
        if (testing::UnitTest::GetInstance()->current_test_info() != test) {
            Fail("the test ended first");
            return false;
        }
        if (!dialog) {
            // The program's own dialog ahead of the system's: done once
            // before says so, or once the system's dialog is there.
            if (before && !before() && !OpenDialog())
                return Waiting();
            before = nullptr;
            dialog = OpenDialog();
            if (!dialog)
                return Waiting();
            g_object_ref(dialog);
            g_object_set_data(G_OBJECT(dialog), "answered", dialog);
            outcome->seen = true;
            answerUntil = wxGetLocalTimeMillis() + kAnswerMs;
            // A user looks at the dialog before choosing.
            Next(choice.cancel ? EStep::Cancel : EStep::Printer, 200);
            return true;
        }
        TurnDownQuestions();
        if (!gtk_widget_get_visible(dialog)) {
            outcome->cancelled = step == EStep::Cancel;
            outcome->printed = step == EStep::Closing;
            if (outcome->cancelled)
                return false;
            if (!outcome->printed && outcome->failure.empty())
                outcome->failure = "the print dialog closed before it was answered";
            return false;
        }
        if (wxGetLocalTimeMillis() > answerUntil) {
            Fail(std::string("the print dialog did not take the answer within a minute (at ") + StepName() + ")");
            return false;
        }
        if (step == EStep::Chooser) {
            // The File step checks the file shown once the chooser went; a
            // click that opened none is made again (the one wait answers
            // the chooser that comes).
            const bool open = FileChooserOpen();
            if (*chooserAnswered && !open)
                Next(EStep::File, 100);
            else if (!*chooserAnswered && !open && Due() && ClickWidget(OutputFileButton(dialog)))
                Again();
            return true;
        }
        return Act();
    }

    bool Waiting()
    {
        if (wxGetLocalTimeMillis() < waitUntil)
            return true;
        outcome->failure = "no print dialog came on screen";
        return false;
    }

    // What the step holds is looked at on every tick; the step acts (a
    // click, the keys) when due, and again a while later while it does
    // not hold.
    bool Act()
    {
        const bool due = Due();
        switch (step) {
        case EStep::Wait:
        case EStep::Chooser:
            return true;
        case EStep::Printer: {
            if (SelectedPrinter(dialog) == kFilePrinter && OutputFileButton(dialog) &&
                ButtonLabelled(dialog, "PDF")) {
                Next(EStep::Format, 100);
                return true;
            }
            GtkTreeView* list = due ? PrinterList(dialog) : nullptr;
            int x = 0, y = 0;
            if (list && PrinterRowCentre(list, kFilePrinter, x, y) && PrintDialogClick(x, y))
                Again();
            return true;
        }
        case EStep::Format: {
            GtkWidget* pdf = ButtonLabelled(dialog, "PDF");
            if (!pdf) {
                Fail("the file printer offers no PDF");
                return false;
            }
            if (Active(pdf))
                Next(EStep::File, 100);
            else if (due && ClickWidget(pdf))
                Again();
            return true;
        }
        case EStep::File:
            if (OutputFileChosen(dialog) == choice.pdf.string()) {
                Next(EStep::Range, 100);
            } else if (due && ClickWidget(OutputFileButton(dialog))) {
                Next(EStep::Chooser, 2 * kAgainMs);
                WatchChooser();
            }
            return true;
        case EStep::Range:
            return ChooseRange(due);
        case EStep::Copies:
            return ChooseCopies(due);
        case EStep::Print: {
            GtkWidget* print = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
            if (due && print && gtk_widget_is_sensitive(print) && ClickWidget(print))
                Next(EStep::Closing, kAgainMs);
            return true;
        }
        case EStep::Closing:
            // Still open: the click went astray.
            if (due)
                Next(EStep::Print);
            return true;
        case EStep::Cancel: {
            GtkWidget* cancel = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
            if (due && ClickWidget(cancel))
                Again();
            return true;
        }
        }
        return true;
    }

    // The chooser the "File:" button opens takes the folder and the name
    // as a save chooser does.
    void WatchChooser()
    {
        const std::string folder = choice.pdf.parent_path().string();
        const std::string name = choice.pdf.filename().string();
        chooserAnswered = std::make_shared<bool>(false);
        WhenFileChooserOpen(
            [answered = chooserAnswered, folder, name](GtkWidget* chooser) {
                AcceptName(chooser, folder, name);
                *answered = true;
            },
            wxGetLocalTimeMillis() + 30000);
    }

    static bool FileChooserOpen()
    {
        bool open = false;
        GList* windows = gtk_window_list_toplevels();
        for (GList* at = windows; at; at = at->next)
            open = open || (GTK_IS_FILE_CHOOSER_DIALOG(at->data) && gtk_widget_get_visible(GTK_WIDGET(at->data)));
        g_list_free(windows);
        return open;
    }

    // The range: one of the dialog's radio buttons, and for "Pages:" the
    // pages typed into its field (a click into it first).
    bool ChooseRange(bool due)
    {
        const char* label = choice.selection ? "Selection" : choice.pages.empty() ? "All Pages" : "Pages:";
        GtkWidget* radio = ButtonLabelled(dialog, label);
        if (!radio || !gtk_widget_is_sensitive(radio)) {
            Fail(std::string("the print dialog offers no \"") + label + "\"");
            return false;
        }
        if (!Active(radio)) {
            if (due && ClickWidget(radio))
                Again();
            return true;
        }
        if (!rangeTaken) {
            // The radio took the click: on to the pages at once.
            rangeTaken = true;
            stepAt = wxGetLocalTimeMillis() + 100;
            return true;
        }
        GtkWidget* field = choice.selection || choice.pages.empty() ? nullptr : PagesField(dialog);
        if (!field || gtk_entry_get_text(GTK_ENTRY(field)) == choice.pages) {
            Next(EStep::Copies, 100);
            return true;
        }
        if (!due)
            return true;
        if (!gtk_widget_is_focus(field)) {
            if (ClickWidget(field))
                stepAt = wxGetLocalTimeMillis() + 300;
        } else if (TypeIntoFocus(choice.pages)) {
            Again();
        }
        return true;
    }

    // The number of copies, typed into its field when it is not 1.
    bool ChooseCopies(bool due)
    {
        GtkWidget* field = CopiesField(dialog);
        if (!field) {
            Fail("the print dialog offers no \"Copies:\"");
            return false;
        }
        if (gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(field)) == choice.copies) {
            Next(EStep::Print, 100);
            return true;
        }
        if (!due)
            return true;
        if (!gtk_widget_is_focus(field)) {
            if (ClickWidget(field))
                stepAt = wxGetLocalTimeMillis() + 300;
        } else if (TypeIntoFocus(std::to_string(choice.copies), true)) {
            Again();
        }
        return true;
    }

    static gboolean Tick(gpointer data)
    {
        auto* self = static_cast<SPrintDialogAnswer*>(data);
        if (self->Look())
            return G_SOURCE_CONTINUE;
        self->outcome->over = true;
        --Looking();
        if (!self->outcome->printed && !self->outcome->cancelled)
            CancelLateDialogs(self->test);
        delete self;
        return G_SOURCE_REMOVE;
    }

    // The answers looking now.
    static int& Looking()
    {
        static int active = 0;
        return active;
    }

    // After an answer that failed, a print dialog nobody answers (one still
    // open, or one that comes late) is cancelled for the next minute while
    // no other answer looks: it would hold the test in its loop for ever.
    static void CancelLateDialogs(const testing::TestInfo* test)
    {
        struct SLate
        {
            const testing::TestInfo* test;
            wxLongLong until;
        };
        g_timeout_add(100, [](gpointer data) -> gboolean {
            auto* late = static_cast<SLate*>(data);
            if (testing::UnitTest::GetInstance()->current_test_info() != late->test ||
                wxGetLocalTimeMillis() > late->until) {
                delete late;
                return G_SOURCE_REMOVE;
            }
            if (Looking() == 0) {
                GList* windows = gtk_window_list_toplevels();
                for (GList* at = windows; at; at = at->next)
                    if (GTK_IS_PRINT_UNIX_DIALOG(at->data) && gtk_widget_get_visible(GTK_WIDGET(at->data)))
                        gtk_dialog_response(GTK_DIALOG(at->data), GTK_RESPONSE_CANCEL);
                g_list_free(windows);
            }
            return G_SOURCE_CONTINUE;
        }, new SLate{test, wxGetLocalTimeMillis() + 60000});
    }
};

// Whether a PDF file is whole: its trailer is written.
bool PdfIsWhole(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    const std::streamoff size = in.tellg();
    if (size < 32)
        return false;
    const std::streamoff tail = std::min<std::streamoff>(size, 64);
    std::string end(static_cast<size_t>(tail), '\0');
    in.seekg(size - tail);
    in.read(end.data(), tail);
    return end.find("%%EOF") != std::string::npos;
}

} // namespace

std::shared_ptr<SPrintDialogOutcome> WhenPrintDialogOpen(const SPrintChoice& choice, std::function<bool()> before,
                                                        int waitMs)
{
    auto outcome = std::make_shared<SPrintDialogOutcome>();
    auto* answer = new SPrintDialogAnswer;
    answer->choice = choice;
    answer->before = std::move(before);
    answer->outcome = outcome;
    answer->test = testing::UnitTest::GetInstance()->current_test_info();
    answer->waitUntil = wxGetLocalTimeMillis() + waitMs;
    ++SPrintDialogAnswer::Looking();
    g_timeout_add(SPrintDialogAnswer::kTickMs, &SPrintDialogAnswer::Tick, answer);
    return outcome;
}

bool PrintThroughSystemDialog(const std::function<void()>& print, const SPrintChoice& choice,
                              const std::function<bool()>& before)
{
    std::error_code ignored;
    std::filesystem::remove(choice.pdf, ignored);
    const auto outcome = WhenPrintDialogOpen(choice, before);
    print();
    // The command may come through late on a loaded machine: the dialog
    // is waited for, and the job after it.
    PumpUntil([&] { return outcome->over; }, 70000);
    if (!outcome->over) {
        ADD_FAILURE() << "the print dialog's answer did not end";
        return false;
    }
    if (!outcome->failure.empty()) {
        ADD_FAILURE() << outcome->failure;
        return false;
    }
    if (outcome->asked)
        ADD_FAILURE() << "a question came up while printing";
    // The file printer writes the job once the pages are drawn.
    if (!PumpUntil([&] { return PdfIsWhole(choice.pdf); }, 60000)) {
        ADD_FAILURE() << "the printer wrote no whole PDF into " << choice.pdf;
        return false;
    }
    return outcome->printed && !outcome->asked;
}

bool CancelSystemPrintDialog(const std::function<void()>& print)
{
    SPrintChoice choice;
    choice.cancel = true;
    const auto outcome = WhenPrintDialogOpen(choice);
    print();
    PumpUntil([&] { return outcome->over; }, 70000);
    if (!outcome->failure.empty())
        ADD_FAILURE() << outcome->failure;
    return outcome->cancelled;
}

bool NoSystemPrintDialogComes(const std::function<void()>& command, int waitMs)
{
    SPrintChoice choice;
    choice.cancel = true;
    const auto outcome = WhenPrintDialogOpen(choice, {}, waitMs);
    command();
    PumpUntil([&] { return outcome->over; }, waitMs + 70000);
    return !outcome->seen;
}

bool PrintToFileThroughSystemDialog(const std::function<void()>& print, const std::filesystem::path& file,
                                    const std::string& pages, const std::function<bool()>& before)
{
    SPrintChoice choice;
    choice.pdf = file;
    choice.pages = pages;
    return PrintThroughSystemDialog(print, choice, before);
}

bool SystemPrintDialogShown(bool cancel)
{
    bool shown = false;
    GList* windows = gtk_window_list_toplevels();
    for (GList* at = windows; at; at = at->next)
        if (GTK_IS_PRINT_UNIX_DIALOG(at->data) && gtk_widget_get_visible(GTK_WIDGET(at->data))) {
            shown = true;
            if (cancel)
                gtk_dialog_response(GTK_DIALOG(at->data), GTK_RESPONSE_CANCEL);
        }
    g_list_free(windows);
    return shown;
}

// --- the preview window ---------------------------------------------------------------------

wxPreviewFrame* ShownPreviewFrame(int timeoutMs)
{
    wxPreviewFrame* preview = nullptr;
    PumpUntil(
        [&] {
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* found = dynamic_cast<wxPreviewFrame*>(window); found && found->IsShownOnScreen())
                    preview = found;
            return preview != nullptr;
        },
        timeoutMs);
    return preview;
}

namespace {

// The preview's canvas, where it draws the paper.
wxWindow* PreviewCanvas(wxPreviewFrame* preview)
{
    if (preview)
        for (wxWindow* child : preview->GetChildren())
            if (auto* canvas = dynamic_cast<wxPreviewCanvas*>(child))
                return canvas;
    return nullptr;
}

bool PaperWhite(const wxImage& image, int x, int y)
{
    return image.GetRed(x, y) >= 250 && image.GetGreen(x, y) >= 250 && image.GetBlue(x, y) >= 250;
}

// The paper in a picture of the canvas: the columns and rows that are
// mostly white (the canvas around it is grey; what is printed on it takes
// little of it). Empty without one.
wxRect PaperIn(const wxImage& image)
{
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    std::vector<int> columns(static_cast<size_t>(width), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            columns[static_cast<size_t>(x)] += PaperWhite(image, x, y) ? 1 : 0;
    const int most = width > 0 ? *std::max_element(columns.begin(), columns.end()) : 0;
    if (most < 20)
        return wxRect();
    int left = -1;
    int right = -1;
    for (int x = 0; x < width; ++x)
        if (columns[static_cast<size_t>(x)] * 2 >= most) {
            left = left < 0 ? x : left;
            right = x;
        }
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < height; ++y) {
        int white = 0;
        for (int x = left; x <= right; ++x)
            white += PaperWhite(image, x, y) ? 1 : 0;
        if (white * 2 >= right - left + 1) {
            top = top < 0 ? y : top;
            bottom = y;
        }
    }
    return top < 0 ? wxRect() : wxRect(left, top, right - left + 1, bottom - top + 1);
}

bool SomethingDark(const wxImage& image)
{
    const unsigned char* p = image.GetData();
    const size_t n = static_cast<size_t>(image.GetWidth()) * static_cast<size_t>(image.GetHeight());
    for (size_t i = 0; i < n; ++i, p += 3)
        if (p[0] * 299 + p[1] * 587 + p[2] * 114 < 128000)
            return true;
    return false;
}

bool ClickWindow(wxWindow* window)
{
    if (!window || !window->IsShownOnScreen())
        return false;
    const wxPoint centre = ScreenCentre(window);
    return PrintDialogClick(centre.x, centre.y);
}

} // namespace

wxImage CapturePreviewPage(wxPreviewFrame* preview)
{
    wxWindow* canvas = PreviewCanvas(preview);
    if (!canvas)
        return wxImage();
    // The canvas paints the page a moment after the window shows; a page
    // taller or wider than the canvas is made smaller with the window's
    // Zoom Out button, as a user looks at the whole page.
    wxImage page;
    const wxLongLong deadline = wxGetLocalTimeMillis() + 30000;
    wxLongLong zoomedAt = 0;
    while (wxGetLocalTimeMillis() < deadline) {
        PumpFor(100);
        const wxImage shown = CaptureScreen(wxRect(canvas->ClientToScreen(wxPoint(0, 0)), canvas->GetClientSize()));
        const wxRect paper = shown.IsOk() ? PaperIn(shown) : wxRect();
        if (paper.IsEmpty())
            continue;
        const bool whole = paper.x > 0 && paper.y > 0 && paper.GetRight() < shown.GetWidth() - 1 &&
                           paper.GetBottom() < shown.GetHeight() - 1;
        if (!whole) {
            if (wxGetLocalTimeMillis() - zoomedAt > 1000 && ClickWindow(preview->FindWindow(wxID_PREVIEW_ZOOM_OUT)))
                zoomedAt = wxGetLocalTimeMillis();
            continue;
        }
        page = shown.GetSubImage(paper);
        if (SomethingDark(page))
            break;
    }
    return page;
}

CRenderedPage ReadPreviewPage(wxPreviewFrame* preview)
{
    const wxImage shown = CapturePreviewPage(preview);
    if (const char* keep = std::getenv("OSTRELVA_TEST_CAPTURE_DIR"); keep && shown.IsOk()) {
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        const std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "preview";
        shown.SaveFile(std::string(keep) + "/" + name + "-preview.png", wxBITMAP_TYPE_PNG);
    }
    const CRenderedPage page = CRenderedPage::FromRgb(shown.GetWidth(), shown.GetHeight(), shown.GetData());
    if (!page.IsOk())
        ADD_FAILURE() << "the preview window shows no page";
    else if (!page.HasInk())
        ADD_FAILURE() << "the preview's page is blank";
    else if (page.DarkShare() > kAllBlackShare)
        ADD_FAILURE() << "the preview's page is all black";
    return page;
}

bool ClickPreviewPrint(wxPreviewFrame* preview)
{
    return preview && ClickWindow(preview->FindWindow(wxID_PREVIEW_PRINT));
}

bool ClosePreview(wxPreviewFrame* preview)
{
    if (!preview)
        return true;
    wxWeakRef<wxWindow> alive(preview);
    if (wxWindow* button = preview->FindWindow(wxID_PREVIEW_CLOSE); button && button->IsShownOnScreen()) {
        const wxPoint centre = ScreenCentre(button);
        PrintDialogClick(centre.x, centre.y);
        if (PumpUntil([&] { return !alive; }, 10000))
            return true;
    }
    // The click went astray: the window is taken down all the same, and
    // the test is told.
    ADD_FAILURE() << "the preview's Close button did not close it";
    if (alive)
        alive->Destroy();
    return PumpUntil([&] { return !alive; });
}

} // namespace testsupport
