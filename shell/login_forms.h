// The desktop's login forms: the operator login before a program start (Logog), the supervisor
// login (frmLogin) and its general-data form (admin), the operators form (operatori), the operator
// login (Logut) that leads to the operator's own data (operatori2), and the About box (frmAbout).
//
// Passwords never show: the boxes echo nothing and open empty. An empty password box keeps the
// stored password; typing sets a new one, saved as hashes by the user file.
#pragma once

#include "shell/about_form.h"
#include "shell/general_data_form.h"
#include "shell/operator_login.h"
#include "shell/operators_form.h"
#include "shell/own_data_form.h"
#include "shell/start_login.h"
#include "shell/supervisor_login.h"

namespace shell {

class FormRegistry;

// Registers "Logog", "frmLogin" (which leads to admin and operatori), "Logut" (which leads to
// operatori2) and "frmAbout".
void RegisterLoginForms(FormRegistry& forms);

}  // namespace shell
