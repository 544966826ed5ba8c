#pragma once
// The settings file a first run writes, typed out line by line once for every test that
// reads or writes it.

#include <string>

namespace vexamo::testing {

// `form1Block` is the main window's "top left width height" line; `fontName` the font line,
// empty when no font is selected.
inline std::string DefaultSettingsFile(const std::string& form1Block = "0 0 0 0",
                                       const std::string& fontName = {}) {
    return "PanelMateriasIn : 176\n\n"
           "PanelExportarImprimir : 247\n\n"
           "BotonOpciones : SI\n"
           "FormPregunta->BotonOpciones : SI\n\n"
           "ComboExamenes : 0\n\n"
           "CheckTitulo                   : NO \n"
           "CheckFechaHora                : SI \n"
           "CheckMarcaAgua                : SI \n"
           "CheckColumnas                 : SI \n"
           "CheckerNumPreguntas           : NO \n"
           "CheckerTiempo                 : NO \n"
           "CheckerAgruparPreguntas       : NO \n"
           "CheckerNoRepetir              : NO \n"
           "CheckTemas                    : NO \n"
           "CheckInclResp                 : SI \n"
           "CheckMayMin                   : NO \n"
           "\n"
           "TamanoFuente12\n"
           "TestGeneral\n"
           "\n"
           "NumTamanoTitulo               : 16 \n"
           "NumTamanoPreguntas            : 10 \n"
           "NumTamanoRespuestas           : 10 \n"
           "NumTiempo                     : 10 \n"
           "NumPreguntas                  : 20 \n"
           "\n"
           "//_Configuraci\xF3n_de_las_ventanas\n"
           "Form1_WindowState= 0\n"
           "\n"
           "0 Form1\n" +
           form1Block +
           "\n\n"
           "1 FormAcercaDe\n0 0 0 0\n\n"
           "2 FormImportarMateria\n0 0 0 0\n\n"
           "3 FormNuevaPregunta\n0 0 0 0\n\n"
           "4 FormPregunta\n0 0 0 0\n\n"
           "5 FormActualizarMateria\n0 0 0 0\n\n"
           "6 FormNuevoAdministrador\n0 0 0 0\n\n"
           "7 FormInicioSesion\n0 0 0 0\n\n"
           "8 FormNuevoUsuario\n0 0 0 0\n\n"
           "9 FormHistorial\n0 0 0 0\n\n"
           "10 FormCambiarContrasena\n0 0 0 0\n\n"
           "11 FormPerfilUsuario\n0 0 0 0\n\n" +
           fontName +
           "\n"
           "ShapeColorPreguntas : 128\n"
           "ShapeColorRespuestas : 0\n";
}

} // namespace vexamo::testing
