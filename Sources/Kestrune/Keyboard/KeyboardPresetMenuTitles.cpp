#include "Kestrune/Keyboard/KeyboardPresetMenuTitles.hpp"

namespace kestrune {

const std::map<std::string, std::vector<std::string>>& KeyboardPresetMenuTitles::localized() {
    // The French "Mask Overlay Mode" title has a no-break space before its colon, the Japanese one
    // an ordinary space, and the last Chinese one ends in a full-width colon.
    static const std::map<std::string, std::vector<std::string>> titles{
        {"Show Clipping", {"Beschnitt anzeigen", "Mostrar recorte", "Afficher l'écrêtage", "Mostra ritaglio", "クリッピングを表示(P)", "クリッピングを表示", "클리핑 표시(P)", "클리핑 표시", "Vis utbrenning", "Uitknippen tonen", "Pokaż obcięcie", "Mostrar corte", "Показать усечение", "Visa bortfall", "แสดงจุดที่หายไป", "显示修剪(P)", "显示修剪", "顯示剪裁(P)", "顯示剪裁"}},
        {"Mask Overlay Mode", {"Maskenüberlagerungsmodus:", "Modo de superposición de máscara:", "Mode d'incrustation de masque\u00A0:", "Modalità sovrapposizione maschera:", "マスクオーバーレイモード :", "마스크 오버레이 모드:", "Modus for maskeoverlegg:", "Maskeroverlaymodus:", "Tryb nakładki maski:", "Modo Sobreposição de máscara:", "Режим наложения маски:", "Maskövertäckningsläge:", "โหมดการวางซ้อนแบบมาสก์:", "蒙版叠加模式:", "遮色片覆蓋模式："}},
    };
    return titles;
}

}  // namespace kestrune
