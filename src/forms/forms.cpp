#include "forms.h"

#include "ui/application.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit4.h"

bool CreateForms(const TForm1::Services& services) {
    new TForm3(services.settingsFolder);
    SetApplicationErrorHandler([](const std::exception& error) {
        if (Form1) Form1->ApplicationEvents1Exception(error);
    });
    new TForm1(services);
    if (Form1->ShutdownStarted()) return false;
    new TForm2();
    new TForm4();
    return true;
}

void FreeForms() {
    SetApplicationErrorHandler({});
    delete Form4;
    delete Form2;
    delete Form1;
    delete Form3;
    Form4 = nullptr;
    Form2 = nullptr;
    Form1 = nullptr;
    Form3 = nullptr;
}
