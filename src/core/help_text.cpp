// The help window's text.
#include "core/help_text.h"

namespace pendlik {

// Holds the Czech instructions for the player as one constant UTF-16 string, from the countdown
// and the Enter key to bonus rounds, scoring, the menu and the cell size. The compiler joins the
// adjacent literals, so a line of the text ends only at a CR LF, not where a source line ends, and
// the last line has none. The header must stay included: its extern declaration gives this const
// array external linkage, without which other sources could not link to it. The figures are typed
// by hand and must follow the rules: step sizes 1 to 20 less the five skipped make 15 series.
const char16_t kHelpText[] =
    u"Tato hra je velmi jednoduchá. Po spuštění v okně vidíte dva červené a jeden modrý \r\n"
    u"čtvereček. Červené čtverečky slouží k odpočítání začátku hry. Jakmile se červené \r\n"
    u"čtverečky spojí v jeden, tak modrý čtvereček vyrazí na cestu a putuje mezi kraji okna. Vaším "
    u"\r\n"
    u"úkolem je stisknout klávesu Enter v té chvíli, kdy je modrý čtvereček na červeném. Když se "
    u"\r\n"
    u"vám toto povede, tak se dostanete do dalšího kola, které opět začíná odpočítáváním. Rozdíl "
    u"\r\n"
    u"je v rychlosti modrého čtverečku, který je o něco rychlejší. Pokud zmáčknete Enter ve "
    u"chvíli, \r\n"
    u"kdy není modrý čtvereček na červeném, tak hra končí a zobrazí se vaše dosažené skóre. \r\n"
    u"Novou hru spustíte opět Enterem.\r\n"
    u"Pokud budete hodně dobrý(á), tak se dostanete do bonusového kola, které když neuděláte, \r\n"
    u"tak nedostanete žádné body, ale postupujete dál. Pokud jej však uděláte, tak za něj \r\n"
    u"dostanete 2 body. To, že jste v bonusovém kole poznáte podle toho, že se modrý čtvereček \r\n"
    u"změní na zelený. A jakmile projdete 4 bonusová kola, tak se dostanete do další série kol, "
    u"kde \r\n"
    u"modrý čtvereček už neskáče po 1 \"políčku\", ale po dvou. A v každé další sérii přeskakuje "
    u"\r\n"
    u"čím dál tím víc políček (série po 4, 8, 12, 16 a 20) jsou vynechány, protože by modrý \r\n"
    u"čtvereček nikdy nedošel na červený). Hra končí jakmile projdete všech 15 sérií. V celé hře "
    u"\r\n"
    u"lze získat maximálně 360 bodů.\r\n"
    u"Při hře můžete na okno kliknout pravým tlačítkem myši a otevřít tak místní nabídku, kde \r\n"
    u"můžete hru pozastavit (to lze i stisknutím mezerníku), ukončit ji, spustit nápovědu nebo "
    u"otevřít \r\n"
    u"okno s nastavením.\r\n"
    u"V okně nastavení máte možnost měnit zvětšení hry. Pokud zadáte měřítko 1:1, tak každý ze \r\n"
    u"čtverečků bude mít velikost 1 pixelu.\r\n"
    u"Pokud kliknete na otazník v okně hry, tak se otevře tato nápověda.\r\n"
    u"Když okno s hrou není aktivní, tak zčerná, čímž poznáte, že nemá smysl mačkat Enter.";

}  // namespace pendlik
