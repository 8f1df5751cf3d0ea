#pragma once
class CCurveSomething : public wxWindow
{
};
