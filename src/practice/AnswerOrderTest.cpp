// Which answers refer to others, so that their question keeps its order when answers are
// shuffled, and the shuffled order itself.

#include "practice/AnswerOrder.h"

#include <gtest/gtest.h>

#include <set>

namespace vexamo {
namespace {

// One sample answer, with whether RefersToOtherAnswers must report that it points at other
// answers, which would pin its question's order.
struct PinCase {
    const char* answer; // Windows-1252
    bool pins;
};

// Real-looking answers of Spanish (and English) exams, both ways.
const PinCase kPinCases[] = {
    {"Todas las anteriores son correctas.", true},
    {"Ninguna de las anteriores.", true},
    {"Ninguna de las respuestas anteriores es correcta", true},
    {"a) y b) son correctas.", true},
    {"Las respuestas a), b) y c) son correctas.", true},
    {"Ambas respuestas son correctas.", true},
    {"Ambas son falsas", true},
    {"Las respuestas A y C.", true},
    {"Son correctas las respuestas a y b", true},
    {"La a y la c son ciertas", true},
    {"A y B son correctas", true},
    {"B) y C) son falsas.", true},
    {"Las dos anteriores son ciertas", true},
    {"Las tres anteriores son correctas", true},
    {"Todas las respuestas anteriores son falsas.", true},
    {"Cualquiera de las anteriores.", true},
    {"Todo lo anterior es cierto", true},
    {"Nada de lo anterior.", true},
    {"Ninguna de ellas.", true},
    {"Todas ellas son correctas", true},
    {"Ninguna es correcta.", true},
    {"Ninguna opci\xF3n es correcta", true},
    {"Solo la respuesta b) es correcta", true},
    {"Opciones a) y c).", true},
    {"TODAS LAS ANTERIORES", true},
    {"Ninguna", true},
    {"Todas.", true},
    {"All of the above", true},
    {"None of the above.", true},
    {"Both A and B", true},
    {"Answers A and C are correct.", true},
    {"A and B are correct", true},
    {"Neither of the above", true},
    {"La Constituci\xF3n Espa\xF1ola de 1978.", false},
    {"El Tribunal Constitucional", false},
    {"Vitamina A y C", false},
    {"Los grupos sangu\xEDneos A y B", false},
    {"Anteriormente al a\xF1o 1812", false},
    {"Todas las comunidades aut\xF3nomas", false},
    {"Ninguno", false},
    {"Ambiente de trabajo saludable", false},
    {"Ambos c\xF3nyuges", false},
    {"El art\xED"
     "culo 14 y el 15",
     false},
    {"La Ley 39/2015, de 1 de octubre", false},
    {"Todas las personas son iguales ante la ley", false},
    {"El apartado b del art\xED"
     "culo 3",
     false},
    {"Las Cortes Generales", false},
    {"Tipo A", false},
    {"En el plazo de un mes y un d\xED"
     "a",
     false},
    {"The European Union", false},
    {"Vitamins A and C", false},
    {"Article 5 and article 6", false},
    {"Anterior a la reforma de 2011", false},
    {"=SUMA(A1:A3)", false},
};

// The answer text is streamed into any failure so that the failing case names itself. Each false
// case carries words or letters close to some pattern yet fits none. For example, "vitamina a y c"
// has no ")" after a letter, no "son" and no leading "respuestas".
TEST(AnswerOrder, AnswersThatReferToOthers) {
    for (const PinCase& c : kPinCases)
        EXPECT_EQ(RefersToOtherAnswers(c.answer), c.pins) << c.answer;
}

// The last answer matches the "todas ... anteriores" pattern. Across twenty calls on one
// generator, no order may move any answer.
TEST(AnswerOrder, AQuestionWithSuchAnAnswerKeepsItsOrder) {
    const std::vector<std::string> pinned{"Madrid", "Sevilla", "Bilbao", "Todas las anteriores"};
    std::mt19937_64 rng(1);
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(ShuffledOrder(pinned, rng).IsIdentity());
}

// Every draw must be a permutation of 0 to 4 on which OriginalOf and PositionOf undo each other.
// Over 200 draws, enough distinct orders must appear to show that the shuffle is not stuck.
TEST(AnswerOrder, ShuffledOrdersAreRandomAndComplete) {
    const std::vector<std::string> answers{"uno", "dos", "tres", "cuatro", "cinco"};
    std::mt19937_64 rng(7);
    std::set<std::vector<int>> seen;
    for (int i = 0; i < 200; ++i) {
        const AnswerOrder order = ShuffledOrder(answers, rng);
        ASSERT_EQ(order.shown.size(), 5u);
        std::vector<int> sorted = order.shown;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4}));
        for (int p = 0; p < 5; ++p)
            EXPECT_EQ(order.PositionOf(order.OriginalOf(p)), p);
        seen.insert(order.shown);
    }
    EXPECT_GT(seen.size(), 60u); // 120 orders exist; 200 draws reach most of them
    // The same seed, the same orders.
    std::mt19937_64 a(3), b(3);
    // Two generators with one seed must yield equal orders, since ShuffledOrder draws only from
    // the rng it is given.
    EXPECT_EQ(ShuffledOrder(answers, a).shown, ShuffledOrder(answers, b).shown);
}

TEST(AnswerOrder, LookUpsOutsideTheOrder) {
    // With shown = {2, 0, 3, 1}, position 0 holds original 2. Position 4, position -1 and original
    // 4 all lie outside the order, so each lookup gives -1.
    const AnswerOrder order{{2, 0, 3, 1}};
    EXPECT_EQ(order.OriginalOf(0), 2);
    EXPECT_EQ(order.PositionOf(2), 0);
    EXPECT_EQ(order.OriginalOf(4), -1);
    EXPECT_EQ(order.OriginalOf(-1), -1);
    EXPECT_EQ(order.PositionOf(4), -1);
    EXPECT_FALSE(order.IsIdentity());
    EXPECT_TRUE(AnswerOrder::Identity(4).IsIdentity());
}

} // namespace
} // namespace vexamo
