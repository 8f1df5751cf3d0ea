// CProjectFormPanelOf: the part of a project window's run controls that
// goes through the form of its kind (Form, which the View holds): Partial
// and Entire Memory and Auto Run change the form, which the panel then
// shows again; Run and Abort go to the view; the board's memory size, the
// pre-trigger share and the sample count as the form has them.
//
// Form offers SetEntireMemory, SetAutoRun, EntireMemoryText and
// SampleCountDigits; the capture kinds' forms also GetMemorySize,
// MemorySizeChanged, GetPreTrigger, SetPreTrigger, m_strPreTriggerCaption
// and LeaveSampleCount, which the members that only they use need.
#pragma once

#include "app/projects/ui/ProjectFormView.h"
#include "platform/CString.h"
#include "platform/MessageBox.h"
#include "platform/Types.h"

#include <optional>
#include <wx/event.h>

template <class View, class Form>
class CProjectFormPanelOf : public CProjectFormPanel
{
public:
    // Writes the form's members into the controls.
    virtual void ShowForm(const Form& form) = 0;
    // The board's memory size: the Entire Memory text and the sample count
    // field's length.
    void ShowMemorySize(const Form& f) { showMemorySize(f.EntireMemoryText(), f.SampleCountDigits()); }
    // The pre-trigger bar's range, its thumb at the form's share (50 without
    // a form).
    void SetPreTriggerRange() { setPreTriggerRange(form() ? form()->GetPreTrigger() : 50); }
    // The board's sample memory size changed: the form takes the size the
    // board last reported (its own without one) and is shown again.
    void TakeMemorySize()
    {
        if (!form())
            return;
        DWORD size = form()->GetMemorySize();
        if (const int kept = CProjectFormView::KeptSampleMemorySize(); kept > 0)
            size = static_cast<DWORD>(kept);
        form()->MemorySizeChanged(size);
        ShowMemorySize(*form());
        ShowForm(*form());
    }

protected:
    CProjectFormPanelOf(wxWindow* parent, View* view) : CProjectFormPanel(parent), m_pView(view) {}

    Form* form() const { return m_pView ? m_pView->GetForm() : nullptr; }

    // Partial and Entire Memory, Auto Run, Run and Abort.
    void bindFormHandlers()
    {
        Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { changeForm([](Form& f) { f.SetEntireMemory(false); }); },
             ID_PARTIAL_MEMORY);
        Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { changeForm([](Form& f) { f.SetEntireMemory(true); }); },
             ID_ENTIRE_MEMORY);
        Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { changeForm([this](Form& f) { f.SetAutoRun(autoRunChecked()); }); },
             ID_AUTO_RUN);
        Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_pView->OnRun(); }, ID_RUN);
        Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_pView->OnAbort(); }, ID_ABORT);
    }

    // Run Exerciser (the kinds that have it).
    void bindRunExerciser()
    {
        Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
            if (form())
                form()->SetRunExerciser(runExerciserChecked());
        }, ID_RUN_EXERCISER);
    }

    // The pre-trigger bar moved: once it has moved its thumb, the form takes
    // the share and the label shows the form's caption.
    void onPreTrigger(wxScrollEvent& event)
    {
        event.Skip();
        CallAfter([this] {
            if (!form())
                return;
            form()->SetPreTrigger(preTriggerBarPosition());
            showPreTriggerCaption(form()->m_strPreTriggerCaption);
        });
    }

    // The sample count field left: the form takes the count typed, or
    // refuses it with a warning.
    void onSampleCountLeft(wxFocusEvent& event)
    {
        event.Skip();
        if (m_bRefusing || !form() || !sampleCountEnabled())
            return;
        if (const std::optional<CString> refused = form()->LeaveSampleCount(typedSampleCount()))
            refuseSampleCount(*refused, MB_OK | MB_ICONEXCLAMATION);
    }

    View* m_pView;

private:
    template <class Change>
    void changeForm(Change change)
    {
        if (!form())
            return;
        change(*form());
        ShowForm(*form());
    }
};
