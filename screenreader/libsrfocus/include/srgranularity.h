/* Moving through the focused text by character or by word. */
#ifndef SRGRANULARITY_H
#define SRGRANULARITY_H

#ifdef __cplusplus
extern "C" {
#endif

enum { GRANULARITY_CHAR = 0, GRANULARITY_WORD = 1 };

int initGranularityLevels(void);
void persistGranularityLevel(void);
int increaseGranularity(void);
int decreaseGranularity(void);
char* getGranularitySetMessage(void);
void invalidateGranularityContext(void);
int createCharIteratorHead(const char* text);
int createWordIteratorHead(const char* text);
int addTextItems(const char* text);
void initGranularityHead(void);
int gotoNextGranularityItem(void);
int gotoPreviousGranularityItem(void);
int moveNextElement(void);
int movePrevElement(void);
char* getGranularReadText(char* text);
/* Releases a text only when getGranularReadText made it. */
void freeGranularText(char* text);
void resetItemIteratorToHead(void);
void resetItemIteratorToTail(void);
int isPrevGranularityItemExist(void);
int isNextGranularityItemExist(void);
void setReadingDirection(int direction);

#ifdef __cplusplus
}
#endif

#endif /* SRGRANULARITY_H */
